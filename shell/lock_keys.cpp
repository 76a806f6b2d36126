/*
 * Reads the four lock states from the X server over Qt's own connection when there is one, and
 * otherwise from the brightness files of the system's LEDs. Watching works on X11 alone: the
 * server is asked for indicator events, and a native event filter picks them out of Qt's stream
 * and queues the callback on the owner.
 */
#include "shell/lock_keys.h"

#include <QAbstractNativeEventFilter>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>

#ifdef QUILLORY_HAVE_XCB
#include "shell/xkb_indicators.h"
#endif

namespace quillory {

namespace {

#ifdef QUILLORY_HAVE_XCB
// The connection Qt talks to the X server through; null on any other platform.
xcb_connection_t* X11Connection() {
    // Null before the application object exists, or when it is one without a GUI.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

class IndicatorEventFilter : public QAbstractNativeEventFilter {
  public:
    IndicatorEventFilter(xcb_connection_t* c, QObject* owner, std::function<void()> changed)
        : c_(c), owner_(owner), changed_(std::move(changed)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // The type is tested first, because the message is an xcb event only under that name. The
        // queued call runs from the event loop, and Qt drops it if the owner is destroyed before
        // then.
        if (type == "xcb_generic_event_t" &&
            xkb::IsIndicatorStateNotify(c_, static_cast<xcb_generic_event_t*>(message)) && owner_)
            QMetaObject::invokeMethod(owner_, changed_, Qt::QueuedConnection);
        return false;  // Qt keeps its own use of the keyboard events
    }

  private:
    xcb_connection_t* c_;
    QPointer<QObject> owner_;
    std::function<void()> changed_;
};
#endif

// Where no display server tells, the LEDs of every keyboard the system lists.
bool LedOn(const char* name) {
    const QDir leds(QStringLiteral("/sys/class/leds"));
    // An entry such as "input3::capslock" matches "*::capslock"; one lit keyboard is enough.
    const QStringList entries =
        leds.entryList({QStringLiteral("*::%1").arg(QLatin1String(name))}, QDir::AllEntries);
    for (const QString& entry : entries) {
        QFile f(leds.filePath(entry) + QStringLiteral("/brightness"));
        if (f.open(QIODevice::ReadOnly)) {
            // The file holds a number and a line break: "0\n" is off, "1" or "255" is on.
            const QByteArray v = f.readAll().trimmed();
            if (!v.isEmpty() && v != "0") return true;
        }
    }
    return false;
}

}  // namespace

LockKeys ReadLockKeys() {
    LockKeys k;
#ifdef QUILLORY_HAVE_XCB
    // With a connection the server's answer is final; the LEDs are not asked as well.
    if (xcb_connection_t* c = X11Connection()) {
        xkb::Indicators i;
        xkb::ReadIndicators(c, i);  // a server without XKB: every pane stays blank
        k.kana = i.kana;
        k.caps = i.caps;
        k.num = i.num;
        k.scroll = i.scroll;
        return k;
    }
#endif
    k.kana = LedOn("kana");
    k.caps = LedOn("capslock");
    k.num = LedOn("numlock");
    k.scroll = LedOn("scrolllock");
    return k;
}

bool WatchLockKeys(QObject* owner, std::function<void()> changed) {
#ifdef QUILLORY_HAVE_XCB
    xcb_connection_t* c = X11Connection();
    // Nothing has been installed yet when this returns false.
    if (!c || !owner || !xkb::SelectIndicatorEvents(c)) return false;
    auto* filter = new IndicatorEventFilter(c, owner, std::move(changed));
    QCoreApplication::instance()->installNativeEventFilter(filter);
    // The filter is no QObject and can have no parent, so the owner's end removes and deletes it.
    // The application may already be gone by then.
    QObject::connect(owner, &QObject::destroyed, [filter] {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(filter);
        delete filter;
    });
    return true;
#else
    (void)owner;
    (void)changed;
    return false;
#endif
}

}  // namespace quillory
