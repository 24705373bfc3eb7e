#include "pages/server_setup/tv_mode_switch.h"

#include "app/flags/app_flags.h"
#include "app/models/server_setup_model.h"
#include "app/router/app_router.h"
#include "app/startup/init_globals.h"
#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "settings/global_settings.h"

#include <QElapsedTimer>

namespace velorin {
namespace {

bool isConfirmKey(int key) { return key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter; }

bool isNavigationKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

QString layoutName(bool tv)
{
    const AppLocalizations& t = appLocalizations();
    return tv ? t.pick(QStringLiteral("TV Mode"), QStringLiteral("TV 模式"))
              : t.pick(QStringLiteral("Normal Mode"), QStringLiteral("普通模式"));
}

qint64 monotonicMicros()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed() / 1000;
}

} // namespace

TvModeSwitch::TvModeSwitch(QObject* parent)
    : QObject(parent), m_tvMode(AppFlags::instance().tvMode()), m_clock(monotonicMicros)
{
}

void TvModeSwitch::onTvDetectionResult(bool isTvDevice)
{
    if (m_isTvDevice == isTvDevice)
        return;
    m_isTvDevice = isTvDevice;
    m_pressStart.reset();
    emit changed();
}

void TvModeSwitch::detectTvDevice() { onTvDetectionResult(platformIsTvDevice()); }

void TvModeSwitch::setRouter(QObject* router)
{
    if (m_router == router)
        return;
    m_router = router;
    emit changed();
}

void TvModeSwitch::setSetup(QObject* setup)
{
    if (m_setup == setup)
        return;
    m_setup = setup;
    emit changed();
}

TvModeSwitch::Outcome TvModeSwitch::keyDown(int key)
{
    if (m_isTvDevice || !isConfirmKey(key))
        return Outcome::Pass;
    // a held key repeats its key-down: the press started at the first one
    if (!m_pressStart)
        m_pressStart = m_clock();
    return Outcome::Consumed;
}

TvModeSwitch::Outcome TvModeSwitch::keyUp(int key, bool autoRepeat, bool onEntry)
{
    if (m_isTvDevice)
        return Outcome::Pass;
    const bool confirm = isConfirmKey(key);
    if (!confirm && !isNavigationKey(key)) {
        m_pressStart.reset();
        return Outcome::Pass;
    }
    // the window system sends a key-up before every repeated key-down of a held key
    if (autoRepeat)
        return confirm ? Outcome::Consumed : Outcome::Pass;
    if (confirm && m_pressStart && m_clock() - *m_pressStart > kLongPressMicros) {
        m_pressStart.reset();
        toggleTvMode();
        return Outcome::Toggled;
    }
    if (onEntry) {
        // The entry's key-ups belong to the list; a short confirm press chooses the entry, as the
        // key-down that would otherwise have chosen it was taken to time the press. The hint
        // goes with it: holding the key is the only way a remote finds the other layout.
        if (!confirm)
            return Outcome::Pass;
        const bool pressed = m_pressStart.has_value();
        m_pressStart.reset();
        if (!pressed)
            return Outcome::Consumed;
        showSwitchHint();
        return Outcome::Activate;
    }
    m_pressStart.reset();
    showSwitchHint();
    return Outcome::Consumed;
}

void TvModeSwitch::showSwitchHint() const
{
    const AppLocalizations& t = appLocalizations();
    showPlainToast(t.pick(QStringLiteral("Long press the confirm key to switch "), QStringLiteral("长按确认键切换 "))
                   + layoutName(!m_tvMode));
}

void TvModeSwitch::toggleTvMode()
{
    GlobalSettings& settings = GlobalSettings::instance();
    settings.personalization.tvMode = !m_tvMode;
    settings.savePersonalization();
    m_tvMode = settings.personalization.tvMode;
    AppFlags::instance().setTvMode(m_tvMode);
    if (auto* router = qobject_cast<AppRouter*>(m_router.data())) {
        router->setTvMode(m_tvMode);
        // The stacked pages keep the layout they were built with: without a new "/" the user
        // would find the old layout after being told the new one is on. Queued, as the new
        // stack may destroy the page that asked.
        // The chooser opened to add a server goes with the old layout; without any server it
        // is the first page of both.
        QPointer<ServerSetupModel> setup = qobject_cast<ServerSetupModel*>(m_setup.data());
        QMetaObject::invokeMethod(
            router,
            [router, setup] {
                router->go(QStringLiteral("/"));
                if (setup && setup->showSetup() && setup->cancellable())
                    setup->setShowSetup(false);
            },
            Qt::QueuedConnection);
    }
    emit changed();
    const AppLocalizations& t = appLocalizations();
    showSuccessToast(layoutName(m_tvMode) + t.pick(QStringLiteral(" enabled"), QStringLiteral(" 已启用")));
}

} // namespace velorin
