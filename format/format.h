// Line editing operations over line lists.
#pragma once
