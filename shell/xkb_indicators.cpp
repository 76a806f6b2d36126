/*
 * Reads the keyboard's lock indicators and subscribes to their changes by sending hand-laid
 * XKEYBOARD requests over an xcb connection. ReadIndicators and SelectIndicatorEvents both pass
 * through Announce first, which settles the protocol version once per connection.
 * IsIndicatorStateNotify then recognises the subscribed events among those the client receives.
 * All of them share g_xkb, the key under which xcb caches the extension's opcode and first event
 * number.
 */
#ifdef QUILLORY_HAVE_XCB

#include "shell/xkb_indicators.h"

#include <sys/uio.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace quillory::xkb {

namespace {

// The XKEYBOARD protocol's numbers (protocol version 1.0).
xcb_extension_t g_xkb = {"XKEYBOARD", 0};
constexpr std::uint8_t kUseExtension = 0;
constexpr std::uint8_t kSelectEvents = 1;
constexpr std::uint8_t kGetNamedIndicator = 15;
constexpr std::uint8_t kIndicatorStateNotify = 4;
// The bit position is the event's own number, 4, which gives the mask 16.
constexpr std::uint16_t kIndicatorStateNotifyMask = 1 << 4;
constexpr std::uint16_t kUseCoreKbd = 0x0100;
constexpr std::uint16_t kDfltXIClass = 0x0300;
constexpr std::uint16_t kDfltXIId = 0x0400;

// Request layouts; xcb fills the first four bytes (opcodes and length).
struct UseExtensionReq {
    std::uint8_t major, minor;
    std::uint16_t length;
    std::uint16_t wantedMajor, wantedMinor;
};
// The struct is sent byte for byte, so padding added by the compiler would shift the fields the
// server reads.
static_assert(sizeof(UseExtensionReq) == 8);

struct SelectEventsReq {
    std::uint8_t major, minor;
    std::uint16_t length;
    std::uint16_t deviceSpec, affectWhich, clear, selectAll, affectMap, map;
};
static_assert(sizeof(SelectEventsReq) == 16);

// The explicit pad puts indicator at offset 12 (4 header bytes plus four 2-byte fields), where a
// 32-bit field is aligned.
struct GetNamedIndicatorReq {
    std::uint8_t major, minor;
    std::uint16_t length;
    std::uint16_t deviceSpec, ledClass, ledID, pad;
    std::uint32_t indicator;
};
static_assert(sizeof(GetNamedIndicatorReq) == 16);

// Laid over the memory xcb returns, so the offsets must match the protocol's fixed 32-byte reply.
struct GetNamedIndicatorReply {
    std::uint8_t type, deviceID;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint32_t indicator;
    std::uint8_t found, on, realIndicator, ndx;
    std::uint8_t rest[16];
};
static_assert(sizeof(GetNamedIndicatorReply) == 32);

// Returns the sequence number the caller needs to collect the outcome. The checked flag keeps an
// error out of the event queue and hands it to xcb_wait_for_reply or xcb_request_check. isVoid
// must be true exactly for requests that have no reply.
template <class Req>
unsigned Send(xcb_connection_t* c, Req& req, std::uint8_t opcode, bool isVoid) {
    const xcb_protocol_request_t proto = {1, &g_xkb, opcode, static_cast<std::uint8_t>(isVoid)};
    // xcb uses the two entries before the request for its own header.
    iovec parts[3];
    parts[2].iov_base = &req;
    parts[2].iov_len = sizeof req;
    return xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &proto);
}

bool HasXkb(xcb_connection_t* c) {
    // The data is cached by xcb and belongs to the connection, so it must not be freed.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &g_xkb);
    return ext && ext->present;
}

// The server answers XKB requests only after the client announced its version, once.
bool Announce(xcb_connection_t* c) {
    static std::mutex mutex;
    static std::set<xcb_connection_t*> done;
    // Held across the round trip, so two threads cannot both negotiate for the same connection.
    std::lock_guard<std::mutex> lock(mutex);
    if (done.count(c)) return true;
    if (!HasXkb(c)) return false;
    UseExtensionReq req{};
    req.wantedMajor = 1;
    req.wantedMinor = 0;
    const unsigned seq = Send(c, req, kUseExtension, false);
    xcb_generic_error_t* error = nullptr;
    void* reply = xcb_wait_for_reply(c, seq, &error);
    // Byte 1 of this reply is the server's "supported" flag; zero means it refuses the version
    // asked for.
    const bool ok = reply && !error && static_cast<std::uint8_t*>(reply)[1] != 0;
    std::free(reply);
    std::free(error);
    // A failure is not recorded, so the next call tries again.
    if (ok) done.insert(c);
    return ok;
}

}  // namespace

// True means the server could be asked, not that every indicator exists: one that is missing or
// whose query fails keeps its reset state.
bool ReadIndicators(xcb_connection_t* c, Indicators& out) {
    out = {};
    if (!c || xcb_connection_has_error(c) || !Announce(c)) return false;
    static const char* const kNames[] = {"Kana", "Caps Lock", "Num Lock", "Scroll Lock"};
    bool* const states[] = {&out.kana, &out.caps, &out.num, &out.scroll};
    xcb_intern_atom_cookie_t atoms[4];
    // All four names go out before the first reply is awaited, which saves three round trips. The
    // argument 1 asks for existing atoms only, so no new name is created on the server.
    for (int i = 0; i < 4; ++i)
        atoms[i] =
            xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(kNames[i])), kNames[i]);
    for (int i = 0; i < 4; ++i) {
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, atoms[i], nullptr);
        const xcb_atom_t name = atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(atom);
        if (name == XCB_ATOM_NONE) continue;  // no keyboard has such an indicator
        GetNamedIndicatorReq req{};
        // The core keyboard with its default indicator class and id, so no device number has to be
        // looked up.
        req.deviceSpec = kUseCoreKbd;
        req.ledClass = kDfltXIClass;
        req.ledID = kDfltXIId;
        req.indicator = name;
        const unsigned seq = Send(c, req, kGetNamedIndicator, false);
        xcb_generic_error_t* error = nullptr;
        auto* reply = static_cast<GetNamedIndicatorReply*>(xcb_wait_for_reply(c, seq, &error));
        // An indicator that is found but unlit gives false, just like one that is not found.
        if (reply && !error) *states[i] = reply->found && reply->on;
        std::free(reply);
        std::free(error);
    }
    return true;
}

bool SelectIndicatorEvents(xcb_connection_t* c) {
    if (!c || xcb_connection_has_error(c) || !Announce(c)) return false;
    // Only this event type is touched; what else the client selected stays selected.
    SelectEventsReq req{};
    req.deviceSpec = kUseCoreKbd;
    req.affectWhich = kIndicatorStateNotifyMask;
    req.selectAll = kIndicatorStateNotifyMask;
    const unsigned seq = Send(c, req, kSelectEvents, true);
    // The request has no reply, so this waits until the server has either processed it or reported
    // an error.
    xcb_generic_error_t* error = xcb_request_check(c, xcb_void_cookie_t{seq});
    const bool ok = !error;
    std::free(error);
    return ok;
}

bool IsIndicatorStateNotify(xcb_connection_t* c, const xcb_generic_event_t* e) {
    if (!c || !e) return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &g_xkb);
    if (!ext || !ext->present) return false;
    // XKB events share one event code and carry their subtype in byte 1, which xcb names pad0. The
    // mask drops the bit that marks events sent by another client: 0xD5 and 0x55 both compare as
    // 0x55.
    return (e->response_type & 0x7F) == ext->first_event && e->pad0 == kIndicatorStateNotify;
}

}  // namespace quillory::xkb

#endif  // QUILLORY_HAVE_XCB
