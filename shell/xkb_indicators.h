// The XKB requests the lock panes use, sent through an xcb connection (no Qt here).
#pragma once

#include <xcb/xcb.h>

namespace quillory::xkb {

// The named indicators' states; false for the whole when the server has no XKB.
struct Indicators {
    bool kana = false, caps = false, num = false, scroll = false;
};
bool ReadIndicators(xcb_connection_t* c, Indicators& out);

// Asks the server to send IndicatorStateNotify events to this client; false without XKB.
bool SelectIndicatorEvents(xcb_connection_t* c);

// Whether `e` is an XKB IndicatorStateNotify event on `c`.
bool IsIndicatorStateNotify(xcb_connection_t* c, const xcb_generic_event_t* e);

}  // namespace quillory::xkb
