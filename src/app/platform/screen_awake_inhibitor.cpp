#include "app/platform/screen_awake_inhibitor.h"

#include "base/logging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace velorin {
namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

ScreenAwakeInhibitor::ScreenAwakeInhibitor(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

ScreenAwakeInhibitor& ScreenAwakeInhibitor::instance()
{
    static ScreenAwakeInhibitor* one = new ScreenAwakeInhibitor(QDBusConnection::sessionBus());
    return *one;
}

void ScreenAwakeInhibitor::acquire()
{
    if (++m_holders == 1)
        inhibit();
}

void ScreenAwakeInhibitor::release()
{
    if (m_holders == 0)
        return;
    if (--m_holders == 0)
        uninhibit();
}

void ScreenAwakeInhibitor::inhibit()
{
    if (m_pending || m_cookie)
        return;   // the answer in flight, or the held cookie, serves the new holder
    if (!m_bus.isConnected()) {
        if (!m_unavailable)
            logInfo(QStringLiteral("[屏幕常亮] 没有会话总线，保持屏幕常亮不可用"));
        m_unavailable = true;
        emit settled();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("Velorin") << QStringLiteral("Showing lyrics");
    m_pending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        m_pending = false;
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            if (!m_unavailable)
                logInfo(QStringLiteral("[屏幕常亮] 屏幕保护服务不可用：") + reply.error().message());
            m_unavailable = true;
            emit settled();
            return;
        }
        m_unavailable = false;
        m_cookie = reply.value();
        if (m_holders == 0)
            uninhibit();   // every holder left while the request was on its way
        else
            emit settled();
    });
}

void ScreenAwakeInhibitor::uninhibit()
{
    if (!m_cookie)
        return;   // nothing held yet; a pending grant is returned when it arrives
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << *m_cookie;
    m_cookie.reset();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError())
            logInfo(QStringLiteral("[屏幕常亮] 取消屏幕常亮失败：") + w->error().message());
        if (m_holders > 0)
            inhibit();   // a holder came back meanwhile
        else
            emit settled();
    });
}

KeepScreenAwake::KeepScreenAwake(ScreenAwakeInhibitor* inhibitor)
    : m_inhibitor(inhibitor ? inhibitor : &ScreenAwakeInhibitor::instance())
{
}

void KeepScreenAwake::set(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    if (on)
        m_inhibitor->acquire();
    else
        m_inhibitor->release();
}

} // namespace velorin
