/*
 * Counts the views that want the screen kept on and turns that count into a single inhibition over
 * D-Bus. The first holder starts an asynchronous request to the screen saver service and, if that
 * fails, to the desktop portal; the last one to leave gives back what was granted. Because answers
 * arrive later, granted() and the reply handler in uninhibit() look at the holder count again and
 * act on what it is by then. KeepScreenAwake manages one view's share of the count.
 */
#include "app/platform/screen_awake_inhibitor.h"

#include "base/logging.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

namespace velorin {
namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInterface = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
constexpr uint kPortalIdleFlag = 8;
const QString kReason = QStringLiteral("Showing lyrics");

} // namespace

ScreenAwakeInhibitor::ScreenAwakeInhibitor(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

ScreenAwakeInhibitor& ScreenAwakeInhibitor::instance()
{
    // The object is never deleted, so a KeepScreenAwake destroyed during program exit can still
    // call release() on it.
    static ScreenAwakeInhibitor* one = new ScreenAwakeInhibitor(QDBusConnection::sessionBus());
    return *one;
}

void ScreenAwakeInhibitor::acquire()
{
    // Only the step from 0 to 1 sends a request; further holders just raise the count.
    if (++m_holders == 1)
        inhibit();
}

void ScreenAwakeInhibitor::release()
{
    // A release without a matching acquire is ignored, which keeps the count from going negative.
    if (m_holders == 0)
        return;
    if (--m_holders == 0)
        uninhibit();
}

void ScreenAwakeInhibitor::inhibit()
{
    if (m_pending || m_held)
        return;   // the answer in flight, or the held inhibition, serves the new holder
    if (!m_bus.isConnected()) {
        // Logged once per spell of unavailability: the flag silences repeats until granted()
        // clears it.
        if (!m_unavailable)
            logInfo(QStringLiteral("[屏幕常亮] 没有会话总线，保持屏幕常亮不可用"));
        m_unavailable = true;
        emit settled();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("Velorin") << kReason;
    // Stays set through the portal fallback until granted() or refused(), so no second request
    // starts in between.
    m_pending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // Deletion waits for the event loop, so the reply can still be read from the watcher
        // below.
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError())
            inhibitThroughPortal(reply.error().message());
        else
            granted(Held{reply.value(), {}});
    });
}

// Second attempt, made while m_pending is still set. The screen saver's error is carried along so
// that a refusal by both services logs both messages.
void ScreenAwakeInhibitor::inhibitThroughPortal(const QString& screenSaverError)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("Inhibit"));
    call << QString() << kPortalIdleFlag << QVariantMap{{QStringLiteral("reason"), kReason}};
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, screenSaverError](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // The reply names the request object on which uninhibit() later calls Close.
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError())
            refused(screenSaverError + QStringLiteral("；") + reply.error().message());
        else
            granted(Held{std::nullopt, reply.value().path()});
    });
}

void ScreenAwakeInhibitor::granted(Held held)
{
    m_pending = false;
    m_unavailable = false;
    // Stored before the holder check, because uninhibit() returns without a call when m_held is
    // empty.
    m_held = std::move(held);
    if (m_holders == 0)
        uninhibit();   // every holder left while the request was on its way
    else
        emit settled();
}

// Holders stay counted after a refusal and nothing is retried here; the next rise of the count
// from 0 to 1 asks again.
void ScreenAwakeInhibitor::refused(const QString& error)
{
    m_pending = false;
    if (!m_unavailable)
        logInfo(QStringLiteral("[屏幕常亮] 屏幕保护服务不可用：") + error);
    m_unavailable = true;
    emit settled();
}

void ScreenAwakeInhibitor::uninhibit()
{
    if (!m_held)
        return;   // nothing held yet; a pending grant is returned when it arrives
    // Emptied before the call goes out, so an acquire() during the release asks for a new
    // inhibition instead of relying on the one being given back.
    const Held held = *std::exchange(m_held, std::nullopt);
    QDBusMessage call;
    // A cookie means the screen saver granted the inhibition; without one it came from the portal
    // and is ended through its handle.
    if (held.cookie) {
        call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
        call << *held.cookie;
    } else {
        call = QDBusMessage::createMethodCall(kPortalService, held.portalHandle, kRequestInterface, QStringLiteral("Close"));
    }
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError())
            logInfo(QStringLiteral("[屏幕常亮] 取消屏幕常亮失败：") + w->error().message());
        // If acquire() has already sent a new request, m_pending makes this inhibit() return at
        // once.
        if (m_holders > 0)
            inhibit();   // a holder came back meanwhile
        else
            emit settled();
    });
}

// An inhibitor passed in is not owned and has to outlive this object, whose destructor may call
// release() on it.
KeepScreenAwake::KeepScreenAwake(ScreenAwakeInhibitor* inhibitor)
    : m_inhibitor(inhibitor ? inhibitor : &ScreenAwakeInhibitor::instance())
{
}

void KeepScreenAwake::set(bool on)
{
    // Keeps this object's share of the count at 0 or 1, so each release() matches an earlier
    // acquire().
    if (on == m_on)
        return;
    m_on = on;
    if (on)
        m_inhibitor->acquire();
    else
        m_inhibitor->release();
}

} // namespace velorin
