#pragma once

#include "app/theme/color_scheme.h"
#include "app/theme/dynamic_color_source.h"
#include "app/theme/system_brightness.h"
#include "app/theme/theme_data.h"
#include "model/enums.h"

#include <QColor>
#include <QObject>
#include <QTimer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace velorin {

// Where the theme's inputs come from; tests replace them.
struct AppThemeSources {
    // Reads the user's chosen primary colour (none: not chosen).
    using PrimaryColorReader = std::function<std::optional<QRgb>()>;

    std::unique_ptr<DynamicColorSource> dynamicColors = DynamicColorSource::platform();
    PrimaryColorReader primaryColor;                     // empty: the theme settings
    std::unique_ptr<SystemBrightness> systemBrightness;  // none: the desktop's, over the session bus
};

// The app's theme: light and dark Material 3 themes built from the theme colour, the mode that
// picks one of them, and the active theme's colours and control settings for QML.
//
// Its inputs are the theme colour with the mode (set by the app root), the system's dynamic
// schemes, and `primaryColor` of the theme settings, read whenever a scheme is built.
class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor themeColor READ themeColor WRITE setThemeColor NOTIFY themeColorChanged)
    Q_PROPERTY(Mode themeMode READ themeMode WRITE setThemeMode NOTIFY themeModeChanged)
    // True while the dark theme is the active one.
    Q_PROPERTY(bool dark READ dark NOTIFY themeChanged)
    Q_PROPERTY(velorin::ThemeData theme READ theme NOTIFY themeChanged)
    Q_PROPERTY(velorin::ColorScheme colorScheme READ colorScheme NOTIFY themeChanged)
    // The active scheme's roles.
    Q_PROPERTY(QColor primary READ primary NOTIFY themeChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY themeChanged)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY themeChanged)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY themeChanged)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY themeChanged)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor error READ error NOTIFY themeChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY themeChanged)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor background READ background NOTIFY themeChanged)
    Q_PROPERTY(QColor onBackground READ onBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY themeChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY themeChanged)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant NOTIFY themeChanged)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY themeChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY themeChanged)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY themeChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY themeChanged)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY themeChanged)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY themeChanged)
    Q_PROPERTY(QColor onInverseSurface READ onInverseSurface NOTIFY themeChanged)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor surfaceTint READ surfaceTint NOTIFY themeChanged)
    // The active theme's control settings.
    Q_PROPERTY(velorin::IndicatorTheme indicatorTheme READ indicatorTheme NOTIFY themeChanged)
    Q_PROPERTY(velorin::TabBarTheme tabBarTheme READ tabBarTheme NOTIFY themeChanged)
    Q_PROPERTY(velorin::BottomNavigationTheme bottomNavigationTheme READ bottomNavigationTheme NOTIFY themeChanged)
    Q_PROPERTY(velorin::BarTheme barTheme READ barTheme NOTIFY themeChanged)
    Q_PROPERTY(velorin::SurfaceShapeTheme surfaceShapeTheme READ surfaceShapeTheme NOTIFY themeChanged)
    Q_PROPERTY(velorin::CardTheme cardTheme READ cardTheme NOTIFY themeChanged)
    Q_PROPERTY(velorin::PanelTheme panelTheme READ panelTheme NOTIFY themeChanged)

public:
    enum class Mode { system, light, dark };
    Q_ENUM(Mode)

    // The colour seeding the themes when the settings give none.
    static constexpr QRgb defaultThemeColor = 0xFF013C6B;
    static constexpr QRgb lightBackground = 0xFFF2F2F7;
    static constexpr QRgb darkBackground = 0xFF000000;

    using PrimaryColorReader = AppThemeSources::PrimaryColorReader;
    using Sources = AppThemeSources;

    explicit AppTheme(Sources sources = {}, QObject* parent = nullptr);

    // The program's one theme, made on first use; QML's singleton is this object.
    static AppTheme& instance();
    static AppTheme* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    QColor themeColor() const { return QColor::fromRgba(m_themeColor); }
    void setThemeColor(const QColor& colour);
    Mode themeMode() const { return m_mode; }
    void setThemeMode(Mode mode);

    // The app root's path for a change from the settings pages: stores both, redraws,
    // and posts ThemeChangedEvent 500 ms later (once, however many changes came in between).
    Q_INVOKABLE void applyThemeChange(const QColor& colour, velorin::AppTheme::Mode mode);

    // Takes colour and mode from the theme settings (start-up, after the settings are loaded).
    void loadFromSettings();

    // The system delivered its dynamic schemes again.
    void setSystemSchemes(const SystemColorSchemes& schemes);
    const SystemColorSchemes& systemSchemes() const { return m_systemSchemes; }

    // The seed is the system's dynamic primary when the user chose no primary colour and the
    // system has a scheme of that brightness, else `colour` harmonized toward the theme colour.
    ColorScheme colorSchemeFor(Brightness brightness, QRgb colour) const;
    Q_INVOKABLE velorin::ColorScheme colorSchemeFor(bool dark, const QColor& colour) const;
    // Complete themes whose background is replaced by the app's own.
    ThemeData lightTheme(QRgb seed) const;
    ThemeData darkTheme(QRgb seed) const;
    Q_INVOKABLE velorin::ThemeData lightTheme(const QColor& seed) const;
    Q_INVOKABLE velorin::ThemeData darkTheme(const QColor& seed) const;
    // `colour` with its hue turned toward the theme colour's.
    Q_INVOKABLE QColor harmonizeWithThemeColour(const QColor& colour) const;

    // The brightness the mode gives now.
    Brightness brightness() const;
    bool dark() const { return brightness() == Brightness::dark; }
    const ThemeData& theme() const { return m_active; }
    ColorScheme colorScheme() const { return m_active.colorScheme; }

    QColor primary() const { return m_active.colorScheme.primary; }
    QColor onPrimary() const { return m_active.colorScheme.onPrimary; }
    QColor primaryContainer() const { return m_active.colorScheme.primaryContainer; }
    QColor onPrimaryContainer() const { return m_active.colorScheme.onPrimaryContainer; }
    QColor secondary() const { return m_active.colorScheme.secondary; }
    QColor onSecondary() const { return m_active.colorScheme.onSecondary; }
    QColor secondaryContainer() const { return m_active.colorScheme.secondaryContainer; }
    QColor onSecondaryContainer() const { return m_active.colorScheme.onSecondaryContainer; }
    QColor tertiary() const { return m_active.colorScheme.tertiary; }
    QColor onTertiary() const { return m_active.colorScheme.onTertiary; }
    QColor tertiaryContainer() const { return m_active.colorScheme.tertiaryContainer; }
    QColor onTertiaryContainer() const { return m_active.colorScheme.onTertiaryContainer; }
    QColor error() const { return m_active.colorScheme.error; }
    QColor onError() const { return m_active.colorScheme.onError; }
    QColor errorContainer() const { return m_active.colorScheme.errorContainer; }
    QColor onErrorContainer() const { return m_active.colorScheme.onErrorContainer; }
    QColor background() const { return m_active.colorScheme.background; }
    QColor onBackground() const { return m_active.colorScheme.onBackground; }
    QColor surface() const { return m_active.colorScheme.surface; }
    QColor onSurface() const { return m_active.colorScheme.onSurface; }
    QColor surfaceVariant() const { return m_active.colorScheme.surfaceVariant; }
    QColor onSurfaceVariant() const { return m_active.colorScheme.onSurfaceVariant; }
    QColor outline() const { return m_active.colorScheme.outline; }
    QColor outlineVariant() const { return m_active.colorScheme.outlineVariant; }
    QColor shadow() const { return m_active.colorScheme.shadow; }
    QColor scrim() const { return m_active.colorScheme.scrim; }
    QColor inverseSurface() const { return m_active.colorScheme.inverseSurface; }
    QColor onInverseSurface() const { return m_active.colorScheme.onInverseSurface; }
    QColor inversePrimary() const { return m_active.colorScheme.inversePrimary; }
    QColor surfaceTint() const { return m_active.colorScheme.surfaceTint; }

    IndicatorTheme indicatorTheme() const { return m_active.indicatorTheme; }
    TabBarTheme tabBarTheme() const { return m_active.tabBarTheme; }
    BottomNavigationTheme bottomNavigationTheme() const { return m_active.bottomNavigationTheme; }
    BarTheme barTheme() const { return m_active.barTheme; }
    SurfaceShapeTheme surfaceShapeTheme() const { return m_active.surfaceShapeTheme; }
    CardTheme cardTheme() const { return m_active.cardTheme; }
    PanelTheme panelTheme() const { return m_active.panelTheme; }

signals:
    void themeColorChanged();
    void themeModeChanged();
    // The active theme changed: any colour or setting above may differ.
    void themeChanged();

private:
    std::optional<QRgb> userPrimaryColor() const;
    void set(QRgb colour, Mode mode);
    void rebuild();

    std::unique_ptr<DynamicColorSource> m_dynamicColors;
    PrimaryColorReader m_primaryColor;
    std::unique_ptr<SystemBrightness> m_systemBrightness;
    SystemColorSchemes m_systemSchemes;
    QRgb m_themeColor = defaultThemeColor;
    Mode m_mode = Mode::dark;
    ThemeData m_active;
    QTimer m_themeChangedEvent;
};

} // namespace velorin
