// Qt's own texts (buttons, file, font and print dialogs) in Japanese, like the program's.
#pragma once

namespace quillory {

// Loads Qt's Japanese translations into the application once; false when none is installed.
bool InstallQtTranslations();

}  // namespace quillory
