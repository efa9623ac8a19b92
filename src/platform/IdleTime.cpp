/*
 * Reports the user's idle time through one of three IdleTime implementations: the X screen saver
 * extension loaded with dlopen, a blocking method call on the session bus, or a source that never
 * knows. createIdleTime tries them in an order set by DISPLAY and WAYLAND_DISPLAY. An X source is
 * kept only when its libraries, display and extension all load, and a bus source only when it
 * answers a first query. Each idleMilliseconds call makes one synchronous query.
 */
#include "platform/IdleTime.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace {
// Each bus query blocks the caller for at most 500 ms.
constexpr int DBusTimeoutMs = 500; // a desktop that does not answer must not hold up the scheduler

// The X screen saver extension, loaded at run time so that the program runs where X is not installed.
class XScreenSaverIdleTime final : public IdleTime {
public:
    // The layout of XScreenSaverInfo (X11/extensions/scrnsaver.h).
    struct Info {
        // Field order and types must match the library's structure exactly, since
        // XScreenSaverQueryInfo writes into memory from XScreenSaverAllocInfo; only idle is read.
        unsigned long window;
        int state;
        int kind;
        unsigned long tilOrSince;
        unsigned long idle;
        unsigned long eventMask;
    };
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using DefaultRootWindow = unsigned long (*)(void*);
    using QueryExtension = int (*)(void*, int*, int*);
    using AllocInfo = Info* (*)();
    using QueryInfo = int (*)(void*, unsigned long, Info*);
    using Free = int (*)(void*);

    // Null when the libraries, the display or the extension are missing.
    static std::unique_ptr<XScreenSaverIdleTime> open()
    {
        // Plain new, because the constructor is private and make_unique could not reach it.
        auto source = std::unique_ptr<XScreenSaverIdleTime>(new XScreenSaverIdleTime);
        source->m_x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        source->m_xss = ::dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
        // Returning null destroys the half-built source; its destructor releases only what was
        // set, since every release is guarded by a null check.
        if (!source->m_x11 || !source->m_xss || !source->resolve())
            return nullptr;
        // A null name opens the display that DISPLAY names.
        source->m_display = source->m_openDisplay(nullptr);
        if (!source->m_display)
            return nullptr;
        int event = 0;
        int error = 0;
        // The event and error bases are not used further; the call only proves that the extension
        // is present.
        if (!source->m_queryExtension(source->m_display, &event, &error))
            return nullptr;
        source->m_info = source->m_allocInfo();
        if (!source->m_info)
            return nullptr;
        // The root window is fetched once and used for every later query.
        source->m_root = source->m_defaultRootWindow(source->m_display);
        return source;
    }

    // The info is freed while the display is open, and the display is closed before the libraries
    // are unloaded, because every function pointer points into them.
    ~XScreenSaverIdleTime() override
    {
        if (m_info)
            m_free(m_info);
        if (m_display)
            m_closeDisplay(m_display);
        if (m_xss)
            ::dlclose(m_xss);
        if (m_x11)
            ::dlclose(m_x11);
    }

    std::optional<qint64> idleMilliseconds() override
    {
        if (!m_queryInfo(m_display, m_root, m_info))
            return std::nullopt;
        // The idle field is taken as milliseconds, the unit the extension reports.
        return qint64(m_info->idle);
    }

private:
    XScreenSaverIdleTime() = default;

    template <typename F> bool symbol(void* library, const char* name, F& function)
    {
        function = reinterpret_cast<F>(::dlsym(library, name));
        return function != nullptr;
    }
    bool resolve()
    {
        // The chain stops at the first missing symbol, and open then gives up.
        return symbol(m_x11, "XOpenDisplay", m_openDisplay) && symbol(m_x11, "XCloseDisplay", m_closeDisplay) &&
               symbol(m_x11, "XDefaultRootWindow", m_defaultRootWindow) && symbol(m_x11, "XFree", m_free) &&
               symbol(m_xss, "XScreenSaverQueryExtension", m_queryExtension) &&
               symbol(m_xss, "XScreenSaverAllocInfo", m_allocInfo) &&
               symbol(m_xss, "XScreenSaverQueryInfo", m_queryInfo);
    }

    void* m_x11 = nullptr;
    void* m_xss = nullptr;
    void* m_display = nullptr;
    Info* m_info = nullptr;
    unsigned long m_root = 0;
    OpenDisplay m_openDisplay = nullptr;
    CloseDisplay m_closeDisplay = nullptr;
    DefaultRootWindow m_defaultRootWindow = nullptr;
    QueryExtension m_queryExtension = nullptr;
    AllocInfo m_allocInfo = nullptr;
    QueryInfo m_queryInfo = nullptr;
    Free m_free = nullptr;
};

// A method of the session bus that answers the idle time in milliseconds.
class SessionBusIdleTime final : public IdleTime {
public:
    // The call message is built once and sent again on every query.
    SessionBusIdleTime(QString service, QString path, QString interface, QString method)
        : m_call(QDBusMessage::createMethodCall(std::move(service), std::move(path), std::move(interface),
                                                std::move(method)))
    {
    }

    std::optional<qint64> idleMilliseconds() override
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(m_call, QDBus::Block, DBusTimeoutMs);
        // An error reply, a timeout or a reply without arguments means the idle time is not known.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        bool ok = false;
        // A first argument that cannot be turned into a number also gives an empty answer.
        const qint64 idle = reply.arguments().constFirst().toLongLong(&ok);
        return ok ? std::optional<qint64>(idle) : std::nullopt;
    }

private:
    QDBusMessage m_call;
};

// No source: the idle time is never known.
class UnknownIdleTime final : public IdleTime {
public:
    std::optional<qint64> idleMilliseconds() override { return std::nullopt; }
};

// The source when it answers now, else null.
std::unique_ptr<IdleTime> answering(std::unique_ptr<IdleTime> source)
{
    // One probe now decides; a source that fails this call is dropped even if it would answer
    // later.
    return source->idleMilliseconds() ? std::move(source) : nullptr;
}

std::unique_ptr<IdleTime> sessionBusSource()
{
    if (!QDBusConnection::sessionBus().isConnected())
        return nullptr;
    if (auto source = answering(
            std::make_unique<SessionBusIdleTime>(u"org.freedesktop.ScreenSaver"_s, u"/org/freedesktop/ScreenSaver"_s,
                                                 u"org.freedesktop.ScreenSaver"_s, u"GetSessionIdleTime"_s)))
        return source;
    // The GNOME candidate is tried only when the freedesktop service does not answer.
    return answering(std::make_unique<SessionBusIdleTime>(u"org.gnome.Mutter.IdleMonitor"_s,
                                                          u"/org/gnome/Mutter/IdleMonitor/Core"_s,
                                                          u"org.gnome.Mutter.IdleMonitor"_s, u"GetIdletime"_s));
}
} // namespace

std::unique_ptr<IdleTime> createIdleTime()
{
    // Under Wayland the X server sees only the input of X programs: the desktop's own count comes first.
    const bool x11Session = qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    // In a plain X session the X server comes first; under Wayland with Xwayland the bus comes
    // first and the X server last; with no DISPLAY, X is never tried.
    if (x11Session) {
        if (auto source = XScreenSaverIdleTime::open())
            return source;
    }
    if (auto source = sessionBusSource())
        return source;
    if (!x11Session && qEnvironmentVariableIsSet("DISPLAY")) {
        if (auto source = XScreenSaverIdleTime::open())
            return source;
    }
    qWarning("qvsafe: the desktop does not tell the idle time; backups while idle do not start");
    // The result is never null, so callers need no check.
    return std::make_unique<UnknownIdleTime>();
}
