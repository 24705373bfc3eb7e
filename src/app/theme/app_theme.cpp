/*
 * Turns the theme colour, the mode, the system's brightness and its dynamic schemes into the one
 * active theme that QML reads. Colour and mode changes go through set(), which stores them,
 * signals and calls rebuild(); system changes call rebuild() directly. rebuild() is the one place
 * that replaces the active theme, and it stays silent when the result is equal. ThemeChangedEvent
 * is separate: only applyThemeChange() starts its timer.
 */
#include "app/theme/app_theme.h"

#include "app/flags/app_flags.h"
#include "app/theme/harmonize.h"
#include "app/theme/theme_mode.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "settings/global_settings.h"

#include <QQmlEngine>

namespace velorin {

namespace {

constexpr int themeChangedDelayMs = 500;

std::optional<QRgb> primaryColorOfSettings()
{
    const auto& stored = GlobalSettings::instance().theme.primaryColor;
    if (!stored)
        return std::nullopt;
    // The cast keeps the low 32 bits, so a colour stored as a negative signed number still maps to
    // its ARGB value: -1 becomes 0xFFFFFFFF.
    return QRgb(quint32(*stored));
}

} // namespace

AppTheme::AppTheme(Sources sources, QObject* parent)
    : QObject(parent)
    , m_dynamicColors(std::move(sources.dynamicColors))
    , m_primaryColor(sources.primaryColor ? std::move(sources.primaryColor)
                                          : PrimaryColorReader(primaryColorOfSettings))
    , m_systemBrightness(sources.systemBrightness ? std::move(sources.systemBrightness)
                                                  : std::make_unique<SystemBrightness>())
{
    // Read before the first rebuild() below, because colorSchemeFor() looks at these schemes.
    // Without a source they stay default-constructed.
    if (m_dynamicColors)
        m_systemSchemes = m_dynamicColors->read();
    m_themeChangedEvent.setSingleShot(true);
    m_themeChangedEvent.setInterval(themeChangedDelayMs);
    connect(&m_themeChangedEvent, &QTimer::timeout, this, [] { appEventBus().fire(ThemeChangedEvent{}); });
    // With a fixed light or dark mode the system's brightness has no influence, so only
    // Mode::system reacts.
    connect(m_systemBrightness.get(), &SystemBrightness::changed, this, [this] {
        if (m_mode == Mode::system)
            rebuild();
    });
    rebuild();
}

AppTheme& AppTheme::instance()
{
    // The lambda runs once, on first use. Nothing it calls may reach instance() again, since the
    // static is still being initialised then.
    static AppTheme* theme = [] {
        auto* made = new AppTheme();  // lives as long as the program
        made->loadFromSettings();
        // a layout switch while the program runs changes the mode shown
        QObject::connect(&AppFlags::instance(), &AppFlags::tvModeChanged, made, [made] { made->loadFromSettings(); });
        return made;
    }();
    return *theme;
}

AppTheme* AppTheme::create(QQmlEngine*, QJSEngine*)
{
    AppTheme* theme = &instance();
    // Without this the QML engine would own the singleton and delete it at its own end, while C++
    // code still holds the same object.
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
    return theme;
}

void AppTheme::setThemeColor(const QColor& colour)
{
    set(colour.rgba(), m_mode);
}

void AppTheme::setThemeMode(Mode mode)
{
    set(m_themeColor, mode);
}

void AppTheme::applyThemeChange(const QColor& colour, Mode mode)
{
    set(colour.rgba(), mode);
    // the user's primary colour may have changed with them, so the themes are built anew either way
    rebuild();
    // Starting a running timer restarts it: changes at 0 ms and 300 ms give a single event at 800
    // ms.
    m_themeChangedEvent.start();
}

void AppTheme::loadFromSettings()
{
    set(userPrimaryColor().value_or(defaultThemeColor),
        shownThemeMode(GlobalSettings::instance().theme.themeType, AppFlags::instance().tvMode()));
}

// Both values are stored before either signal, so a handler never sees a new colour with an old
// mode. The active theme follows only in rebuild(), so handlers that need it belong on
// themeChanged.
void AppTheme::set(QRgb colour, Mode mode)
{
    const bool colourChanged = colour != m_themeColor;
    const bool modeChanged = mode != m_mode;
    m_themeColor = colour;
    m_mode = mode;
    if (colourChanged)
        emit themeColorChanged();
    if (modeChanged)
        emit themeModeChanged();
    if (colourChanged || modeChanged)
        rebuild();
}

void AppTheme::setSystemSchemes(const SystemColorSchemes& schemes)
{
    if (schemes == m_systemSchemes)
        return;
    m_systemSchemes = schemes;
    rebuild();
}

std::optional<QRgb> AppTheme::userPrimaryColor() const
{
    return m_primaryColor();
}

ColorScheme AppTheme::colorSchemeFor(Brightness brightness, QRgb colour) const
{
    const auto& system = brightness == Brightness::dark ? m_systemSchemes.dark : m_systemSchemes.light;
    QRgb seed;
    // While the system's primary is used, `colour` has no effect: different arguments give equal
    // schemes.
    if (!userPrimaryColor() && system && system->primary.isValid())
        seed = system->primary.rgba();
    else
        seed = harmonize(colour, m_themeColor);
    return ColorScheme::fromSeed(seed, brightness);
}

ColorScheme AppTheme::colorSchemeFor(bool dark, const QColor& colour) const
{
    return colorSchemeFor(dark ? Brightness::dark : Brightness::light, colour.rgba());
}

ThemeData AppTheme::lightTheme(QRgb seed) const
{
    ColorScheme scheme = colorSchemeFor(Brightness::light, seed);
    // Replaced before fromScheme(), so the theme is built from a scheme that already has the app's
    // background. The scheme's other roles stay as generated.
    scheme.background = QColor::fromRgba(lightBackground);
    return ThemeData::fromScheme(scheme);
}

ThemeData AppTheme::darkTheme(QRgb seed) const
{
    ColorScheme scheme = colorSchemeFor(Brightness::dark, seed);
    scheme.background = QColor::fromRgba(darkBackground);
    return ThemeData::fromScheme(scheme);
}

ThemeData AppTheme::lightTheme(const QColor& seed) const { return lightTheme(seed.rgba()); }
ThemeData AppTheme::darkTheme(const QColor& seed) const { return darkTheme(seed.rgba()); }

QColor AppTheme::harmonizeWithThemeColour(const QColor& colour) const
{
    return QColor::fromRgba(harmonize(colour.rgba(), m_themeColor));
}

Brightness AppTheme::brightness() const
{
    return brightnessOf(m_mode, m_systemBrightness->current());
}

void AppTheme::rebuild()
{
    ThemeData next = dark() ? darkTheme(m_themeColor) : lightTheme(m_themeColor);
    if (next == m_active)
        return;
    m_active = std::move(next);
    emit themeChanged();
}

} // namespace velorin
