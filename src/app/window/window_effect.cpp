/*
 * Picks a backdrop from the theme, its darkness and the Windows build, and hands it to a backend.
 * setUpWindowEffect stores the generation once, then has the effect applied after 500, 1000 and
 * 1500 ms and on each theme change. applyWindowEffect reads theme and darkness afresh but uses the
 * stored generation, so before setup a non-default theme gets aero.
 */
#include "app/window/window_effect.h"

#include "app/theme/app_theme.h"
#include "base/app_events.h"
#include "base/logging.h"
#include "base/task.h"
#include "settings/global_settings.h"

#include <QOperatingSystemVersion>
#include <QPointer>
#include <QTimer>

namespace velorin {

std::optional<WindowsGeneration> windowsGenerationOf(int majorVersion, int build)
{
    // The default source gives -1 off Windows, which ends here. Windows 11 also reports major
    // version 10, so only the build separates the two.
    if (majorVersion != 10)
        return std::nullopt;
    if (build < 22000) {
        logDebug("当前运行在 Windows 10");
        return WindowsGeneration::windows10;
    }
    logDebug("当前运行在 Windows 11 或更高版本");
    return WindowsGeneration::windows11;
}

WindowEffectRequest decideWindowEffect(ThemeType themeType, bool dark, std::optional<WindowsGeneration> generation)
{
    // The dark argument is ignored here, so requests for the default theme all compare equal.
    if (themeType == ThemeType::defaultTheme)
        return {WindowEffectKind::disabled, 0, true};
    const WindowEffectKind kind =
        generation == WindowsGeneration::windows11 ? WindowEffectKind::acrylic : WindowEffectKind::aero;
    // Dark grey at alpha 0xCC (204 of 255) or light grey at 0x22 (34 of 255).
    return {kind, dark ? 0xCC222222u : 0x22DDDDDDu, dark};
}

QCoro::Task<> NoopWindowEffectBackend::setEffect(WindowEffectRequest request)
{
    m_requests.append(request);
    co_return;
}

WindowEffectService::WindowEffectService(WindowEffectBackend& backend, EventBus& bus, Sources sources, QObject* parent)
    : QObject(parent), m_backend(backend), m_bus(bus), m_sources(std::move(sources))
{
    // Each source left empty gets its default, so a caller can replace just one.
    if (!m_sources.themeType)
        m_sources.themeType = [] { return GlobalSettings::instance().theme.themeType; };
    if (!m_sources.dark)
        m_sources.dark = [] { return AppTheme::instance().dark(); };
    if (!m_sources.windowsVersion)
        m_sources.windowsVersion = [] {
            const QOperatingSystemVersion os = QOperatingSystemVersion::current();
            return std::pair<int, int>(os.type() == QOperatingSystemVersion::Windows ? os.majorVersion() : -1, os.microVersion());
        };
}

void WindowEffectService::setUpWindowEffect()
{
    const auto [major, build] = m_sources.windowsVersion();
    m_generation = windowsGenerationOf(major, build);
    // Assigning to the member cancels an earlier subscription, so a second setup does not double
    // the handler.
    m_themeChanged = m_bus.on<ThemeChangedEvent>(this, [this](const ThemeChangedEvent&) {
        spawn(applyWindowEffect(), QStringLiteral("设置窗口效果"));
    });
    // again after the window has settled
    for (int round = 1; round <= 3; ++round)
        QTimer::singleShot(500 * round, this, [this] { spawn(applyWindowEffect(), QStringLiteral("设置窗口效果")); });
}

QCoro::Task<> WindowEffectService::applyWindowEffect()
{
    co_await m_backend.setEffect(decideWindowEffect(m_sources.themeType(), m_sources.dark(), m_generation));
}

} // namespace velorin
