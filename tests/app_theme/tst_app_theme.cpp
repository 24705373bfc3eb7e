/*
 * Checks how the theme object turns a seed colour, a mode and the desktop's own colours into light
 * and dark schemes, and when it tells the rest of the program. Most tests build a private theme
 * through makeTheme, replacing the real sources with fakes, while the TV and singleton tests use
 * the program's shared instance. Settings and the application palette are process-wide state, so
 * init puts them back before each run. Signals are counted with spies, and changes that arrive
 * through the event loop are waited for with a time limit.
 */
#include "app/flags/app_flags.h"
#include "app/theme/app_theme.h"
#include "app/theme/harmonize.h"
#include "app/theme/theme_mode.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "settings/global_settings.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

using namespace velorin;

namespace {

// Answers every read with the schemes given at construction, so a test decides exactly what the
// desktop offers. Either brightness may be left out of them.
class FakeDynamicColors final : public DynamicColorSource {
public:
    explicit FakeDynamicColors(SystemColorSchemes schemes) : m_schemes(std::move(schemes)) {}
    SystemColorSchemes read() const override { return m_schemes; }

private:
    SystemColorSchemes m_schemes;
};

// The same value as the default seed that noStoredColourSeedsWithTheDefault expects. In
// seedPreference it is also the colour that others are harmonised towards.
constexpr QRgb themeColour = 0xFF013C6B;
constexpr QRgb givenColour = 0xFF4CAF50;

// Fills in just the brightness flag and the primary. The other roles keep their defaults, so a
// theme that handed this scheme out unchanged would not equal one generated from the same primary.
ColorScheme schemeWithPrimary(QRgb primary, Brightness b)
{
    ColorScheme s;
    s.dark = b == Brightness::dark;
    s.primary = QColor::fromRgba(primary);
    return s;
}

// A theme whose desktop is seen through the palette alone (no session bus).
std::unique_ptr<AppTheme> makeTheme(AppTheme::PrimaryColorReader primary = [] { return std::optional<QRgb>(); },
                                    std::unique_ptr<DynamicColorSource> dynamicColors = nullptr)
{
    // Called without arguments, this gives a reader that finds no primary colour and a null
    // dynamic colour source, so neither supplies a seed.
    AppTheme::Sources sources;
    sources.dynamicColors = std::move(dynamicColors);
    sources.primaryColor = std::move(primary);
    sources.systemBrightness = std::make_unique<SystemBrightness>(QDBusConnection(QString()));
    return std::make_unique<AppTheme>(std::move(sources));
}

// Changes the window colour in a copy of the current palette and installs the copy for the whole
// application. The tests use a light or dark window to stand for a light or dark desktop.
void setSystemPalette(QColor window)
{
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Window, window);
    QGuiApplication::setPalette(palette);
}

} // namespace

class TestAppTheme : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each data row. Without it a stored
    // colour, or the dark window set by modeSwitchingSignals, would leak into the next test.
    void init()
    {
        GlobalSettings::instance().reset();
        setSystemPalette(Qt::white);
    }

    // Besides the default the rows take a strong colour and both extremes, where a background
    // derived from the seed would differ most.
    void backgroundIsTheAppsOwnWhateverTheSeed_data()
    {
        QTest::addColumn<QRgb>("seed");
        QTest::newRow("default") << themeColour;
        QTest::newRow("red") << QRgb(0xFFFF0000);
        QTest::newRow("white") << QRgb(0xFFFFFFFF);
        QTest::newRow("black") << QRgb(0xFF000000);
    }
    void backgroundIsTheAppsOwnWhateverTheSeed()
    {
        QFETCH(QRgb, seed);
        auto owned = makeTheme();
        AppTheme& theme = *owned;
        // The seed is also made the theme colour, so harmonising has nothing to shift it towards;
        // the last row of seedPreference checks that such a seed is kept.
        theme.setThemeColor(QColor::fromRgba(seed));
        const ThemeData light = theme.lightTheme(seed);
        const ThemeData dark = theme.darkTheme(seed);
        QCOMPARE(light.background(), QColor::fromRgba(0xFFF2F2F7));
        QCOMPARE(dark.background(), QColor::fromRgba(0xFF000000));
        QVERIFY(!light.dark());
        QVERIFY(dark.dark());
        // only the background is replaced: the surface keeps the generated neutral
        ColorScheme generated = theme.colorSchemeFor(Brightness::dark, seed);
        QCOMPARE(dark.colorScheme.surface, generated.surface);
        // Copying the replaced background into the generated scheme removes the one permitted
        // difference, so the comparison of whole schemes fails if another role was altered.
        generated.background = dark.colorScheme.background;
        QCOMPARE(dark.colorScheme, generated);
        QCOMPARE(dark.colorScheme.surfaceTint, dark.colorScheme.primary);
    }

    // Which seed builds the scheme of each brightness.
    void seedPreference_data()
    {
        QTest::addColumn<bool>("userChoseColour");
        QTest::addColumn<bool>("systemLight");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<QRgb>("expectedSeed");
        const QRgb sysLight = 0xFFB00020, sysDark = 0xFF8E24AA;
        // The expected value comes from the same harmonize function the program has, so these rows
        // check which seed is chosen and not the colour arithmetic.
        const QRgb harmonized = harmonize(givenColour, themeColour);
        QTest::newRow("no choice, system dark scheme") << false << true << true << true << givenColour << sysDark;
        QTest::newRow("no choice, system light scheme") << false << true << true << false << givenColour << sysLight;
        // The system scheme is looked up per brightness: a dark one does not serve a request for
        // light, which falls back to the harmonised colour.
        QTest::newRow("no choice, system offers only dark")
            << false << false << true << false << givenColour << harmonized;
        QTest::newRow("no choice, no system scheme") << false << false << false << true << givenColour << harmonized;
        // Both system schemes are present here, yet a colour chosen by the user outranks them.
        QTest::newRow("chosen colour ignores the system") << true << true << true << true << givenColour << harmonized;
        QTest::newRow("the theme colour itself is kept") << true << true << true << false << themeColour << themeColour;
    }
    // Sets up the sources described by the row, asks for a scheme and compares it with one
    // generated directly from the expected seed. The full theme must then show the same primary,
    // so both ways of asking agree.
    void seedPreference()
    {
        QFETCH(bool, userChoseColour);
        QFETCH(bool, systemLight);
        QFETCH(bool, systemDark);
        QFETCH(bool, dark);
        QFETCH(QRgb, colour);
        QFETCH(QRgb, expectedSeed);
        SystemColorSchemes system;
        if (systemLight)
            system.light = schemeWithPrimary(0xFFB00020, Brightness::light);
        if (systemDark)
            system.dark = schemeWithPrimary(0xFF8E24AA, Brightness::dark);
        // Whether the user has chosen is told by the reader returning a colour at all; nullopt
        // means no choice.
        auto owned = makeTheme([userChoseColour] {
            return userChoseColour ? std::optional<QRgb>(themeColour) : std::nullopt;
        }, std::make_unique<FakeDynamicColors>(system));
        AppTheme& theme = *owned;
        // This is the target of the harmonising, so it has to match the second argument used for
        // the expected value in the data function.
        theme.setThemeColor(QColor::fromRgba(themeColour));
        const Brightness b = dark ? Brightness::dark : Brightness::light;

        const ColorScheme got = theme.colorSchemeFor(b, colour);
        // For a system scheme the match is with a scheme generated from its primary, for example
        // 0xFF8E24AA for dark, and not with the system's scheme itself.
        QCOMPARE(got, ColorScheme::fromSeed(expectedSeed, b));
        // Where the seed was replaced, the primary must differ from what the requested colour
        // would give. The last row is skipped because its two seeds are equal.
        if (expectedSeed != colour)
            QVERIFY(got.primary != ColorScheme::fromSeed(colour, b).primary);
        const ThemeData full = dark ? theme.darkTheme(colour) : theme.lightTheme(colour);
        QCOMPARE(full.colorScheme.primary, got.primary);
    }

    // The theme starts without system colours and receives them while running. Delivering an equal
    // set a second time must not signal again, or every repeat would cause a needless redraw.
    void systemSchemesDeliveredLaterRebuildTheTheme()
    {
        auto owned = makeTheme();
        AppTheme& theme = *owned;
        // The schemes below hold a dark entry only, so the theme must be dark for them to show.
        // The mode is set before the spy exists and cannot add to its count.
        theme.setThemeMode(AppTheme::Mode::dark);
        QSignalSpy changed(&theme, &AppTheme::themeChanged);
        SystemColorSchemes system;
        system.dark = schemeWithPrimary(0xFF8E24AA, Brightness::dark);
        theme.setSystemSchemes(system);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(theme.primary(), ColorScheme::fromSeed(0xFF8E24AA, Brightness::dark).primary);
        theme.setSystemSchemes(system);
        QCOMPARE(changed.count(), 1);
    }

    // Follows three separate signals through one sequence: a mode change, a colour change, and a
    // change of the resulting theme. They are counted apart because the mode can change without
    // the look changing, and the reverse.
    void modeSwitchingSignals()
    {
        auto owned = makeTheme();
        AppTheme& theme = *owned;
        QCOMPARE(theme.themeMode(), AppTheme::Mode::dark);
        QVERIFY(theme.dark());
        QSignalSpy mode(&theme, &AppTheme::themeModeChanged);
        QSignalSpy colour(&theme, &AppTheme::themeColorChanged);
        QSignalSpy changed(&theme, &AppTheme::themeChanged);

        theme.setThemeMode(AppTheme::Mode::light);
        QCOMPARE(mode.count(), 1);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!theme.dark());
        QCOMPARE(theme.background(), QColor::fromRgba(0xFFF2F2F7));

        // Setting the mode it already has must be silent, so both counts stay at 1.
        theme.setThemeMode(AppTheme::Mode::light);
        QCOMPARE(mode.count(), 1);
        QCOMPARE(changed.count(), 1);

        // the desktop is light, so following it changes the mode but not the theme
        theme.setThemeMode(AppTheme::Mode::system);
        QCOMPARE(mode.count(), 2);
        QCOMPARE(changed.count(), 1);

        // A dark window colour makes the followed desktop dark. The change may come through the
        // event loop, hence the wait of up to two seconds.
        setSystemPalette(QColor(0x20, 0x20, 0x20));
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 2000);
        QVERIFY(theme.dark());
        QCOMPARE(theme.background(), QColor(Qt::black));
        // The look turned dark but the chosen mode is still to follow the system, so the mode
        // count remains 2.
        QCOMPARE(mode.count(), 2);

        const QColor before = theme.primary();
        theme.setThemeColor(QColor::fromRgba(0xFFFF5722));
        QCOMPARE(colour.count(), 1);
        QCOMPARE(changed.count(), 3);
        QVERIFY(theme.primary() != before);
        // The seed passed here equals the theme colour just set, so harmonising leaves it alone
        // and the active primary must match.
        QCOMPARE(theme.primary(), theme.darkTheme(0xFFFF5722).colorScheme.primary);

        // a fixed mode no longer hears the desktop
        theme.setThemeMode(AppTheme::Mode::dark);
        setSystemPalette(Qt::white);
        // Gives a late palette change time to arrive; checking at once could pass merely because
        // nothing had been delivered yet.
        QTest::qWait(50);
        QVERIFY(theme.dark());
    }

    // The root's change posts ThemeChangedEvent once, 500 ms after the last change.
    void appliedChangePostsThemeChangedLater()
    {
        auto owned = makeTheme();
        AppTheme& theme = *owned;
        int events = 0;
        QElapsedTimer clock;
        qint64 firstAt = -1;
        QObject context;
        Subscription sub = appEventBus().on<ThemeChangedEvent>(&context, [&](const ThemeChangedEvent&) {
            // Only the first event's time is kept, while the counter goes on and would reveal a
            // second event.
            if (++events == 1)
                firstAt = clock.elapsed();
        });
        QSignalSpy mode(&theme, &AppTheme::themeModeChanged);
        QSignalSpy colour(&theme, &AppTheme::themeColorChanged);

        clock.start();
        theme.applyThemeChange(QColor::fromRgba(0xFFFF5722), AppTheme::Mode::light);
        // The property signals have fired by the time the call returns; it is the event on the bus
        // that is held back.
        QCOMPARE(mode.count(), 1);
        QCOMPARE(colour.count(), 1);
        QVERIFY(!theme.dark());
        QTest::qWait(200);
        theme.applyThemeChange(QColor::fromRgba(0xFF3F51B5), AppTheme::Mode::light);
        QTRY_COMPARE_WITH_TIMEOUT(events, 1, 3000);
        // The second change comes about 200 ms after the first and restarts the 500 ms delay, so
        // the event is due near 700 ms. A delay that was not restarted would end near 500 ms and
        // fail. The limit of 650 leaves some room for timer inaccuracy.
        QVERIFY2(firstAt >= 650, qPrintable(QString::number(firstAt)));
        // Waiting longer than the 500 ms delay shows that the first change left no event of its
        // own pending.
        QTest::qWait(700);
        QCOMPARE(events, 1);

        // plain property writes (start-up, tools) redraw without announcing a change
        theme.setThemeMode(AppTheme::Mode::dark);
        QTest::qWait(700);
        QCOMPARE(events, 1);
    }

    void modeFromStoredThemeType_data()
    {
        QTest::addColumn<ThemeType>("type");
        QTest::addColumn<AppTheme::Mode>("mode");
        QTest::newRow("default is dark") << ThemeType::defaultTheme << AppTheme::Mode::dark;
        QTest::newRow("dark") << ThemeType::darkTheme << AppTheme::Mode::dark;
        QTest::newRow("light") << ThemeType::lightTheme << AppTheme::Mode::light;
        QTest::newRow("system") << ThemeType::systemTheme << AppTheme::Mode::system;
    }
    // Tests the mapping twice, first through the plain conversion function and then through
    // settings loaded into a theme, where the stored colour must arrive as well.
    void modeFromStoredThemeType()
    {
        QFETCH(ThemeType, type);
        QFETCH(AppTheme::Mode, mode);
        QCOMPARE(themeModeFromSettings(type), mode);

        GlobalSettings::instance().theme.themeType = type;
        // The colour is stored as a 64-bit number: 0xFFE91E63 is 4293467747, which is beyond the
        // range of a signed 32-bit integer.
        GlobalSettings::instance().theme.primaryColor = qint64(0xFFE91E63);
        auto owned = makeTheme({});
        AppTheme& theme = *owned;
        theme.loadFromSettings();
        QCOMPARE(theme.themeMode(), mode);
        QCOMPARE(theme.themeColor(), QColor::fromRgba(0xFFE91E63));
    }

    // The TV layout is drawn on black with white focus: light texts there would be unreadable.
    void theTvLayoutShowsTheDarkThemeWhateverIsStored()
    {
        GlobalSettings::instance().theme.themeType = ThemeType::lightTheme;
        // The shared instance is used here, since the test switches the program-wide TV flag and
        // expects the theme to respond without a further call.
        AppTheme& theme = AppTheme::instance();
        theme.loadFromSettings();
        QCOMPARE(theme.themeMode(), AppTheme::Mode::light);

        AppFlags::instance().setTvMode(true);
        QCOMPARE(theme.themeMode(), AppTheme::Mode::dark);
        QVERIFY(theme.dark());
        // Applying a light choice while the TV layout is on must leave the dark theme in place.
        showThemeModeAsChosen(AppTheme::Mode::light);
        QCOMPARE(theme.themeMode(), AppTheme::Mode::dark);
        // The user's stored choice is not overwritten by the forced dark theme, which is what lets
        // light return when the flag is cleared.
        QCOMPARE(GlobalSettings::instance().theme.themeType, ThemeType::lightTheme);

        AppFlags::instance().setTvMode(false);
        QCOMPARE(theme.themeMode(), AppTheme::Mode::light);
        QVERIFY(!theme.dark());
    }

    void noStoredColourSeedsWithTheDefault()
    {
        GlobalSettings::instance().theme.themeType = ThemeType::lightTheme;
        auto owned = makeTheme({});
        AppTheme& theme = *owned;
        // Red is set first so that loading has something to replace; otherwise a load that did
        // nothing could pass.
        theme.setThemeColor(Qt::red);
        theme.loadFromSettings();
        QCOMPARE(theme.themeColor(), QColor::fromRgba(0xFF013C6B));
        QCOMPARE(theme.primary(), theme.lightTheme(0xFF013C6B).colorScheme.primary);
    }

    // What a QML page binds to: the roles and the control settings of the active theme.
    void qmlReadsRolesAndControlSettings()
    {
        auto owned = makeTheme();
        AppTheme& theme = *owned;
        theme.setThemeMode(AppTheme::Mode::light);
        QQmlEngine engine;
        // The context property is set before the component is created, so the bindings find the
        // theme on their first evaluation.
        engine.rootContext()->setContextProperty("appTheme", &theme);
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\n"
            "QtObject {\n"
            "property color primary: appTheme.primary\n"
            "property color onSurfaceVariant: appTheme.onSurfaceVariant\n"
            "property bool dark: appTheme.dark\n"
            "property int indicatorWeight: appTheme.tabBarTheme.indicatorWeight\n"
            "property color indicatorColor: appTheme.tabBarTheme.indicatorColor\n"
            "property color divider: appTheme.tabBarTheme.dividerColor\n"
            "property color unselected: appTheme.tabBarTheme.unselectedLabelColor\n"
            "property int cardRadius: appTheme.cardTheme.radius\n"
            "property int cardElevation: appTheme.cardTheme.elevation\n"
            "property bool cardClips: appTheme.cardTheme.clip\n"
            "property int shapeRadius: appTheme.surfaceShapeTheme.radius\n"
            "property color shapeColor: appTheme.surfaceShapeTheme.color\n"
            "property color navBackground: appTheme.bottomNavigationTheme.backgroundColor\n"
            "property bool navFixed: appTheme.bottomNavigationTheme.fixedLayout\n"
            "property color barColor: appTheme.barTheme.color\n"
            "property color panelText: appTheme.panelTheme.textColor\n"
            "property color indicator: appTheme.indicatorTheme.color\n"
            "property color darkPrimary: appTheme.darkTheme(\"#ff013c6b\").colorScheme.primary\n"
            "}\n",
            QUrl());
        // create returns null when the text does not compile or a property cannot be made; the
        // component then holds the reason, which the check prints.
        std::unique_ptr<QObject> o(component.create());
        QVERIFY2(o, qPrintable(component.errorString()));
        const ColorScheme& s = theme.theme().colorScheme;
        QCOMPARE(o->property("primary").value<QColor>(), s.primary);
        QCOMPARE(o->property("onSurfaceVariant").value<QColor>(), s.onSurfaceVariant);
        QCOMPARE(o->property("dark").toBool(), false);
        QCOMPARE(o->property("indicatorWeight").toInt(), 2);
        QCOMPARE(o->property("indicatorColor").value<QColor>(), s.primary);
        // An alpha of 0 means the divider under the tab bar is fully transparent, whatever its
        // other channels hold.
        QCOMPARE(o->property("divider").value<QColor>().alpha(), 0);
        QCOMPARE(o->property("unselected").value<QColor>(), s.onSurfaceVariant);
        QCOMPARE(o->property("cardRadius").toInt(), 8);
        QCOMPARE(o->property("cardElevation").toInt(), 0);
        QCOMPARE(o->property("cardClips").toBool(), true);
        QCOMPARE(o->property("shapeRadius").toInt(), 8);
        QCOMPARE(o->property("shapeColor").value<QColor>(), s.secondary);
        QCOMPARE(o->property("navBackground").value<QColor>(), s.surfaceVariant);
        QCOMPARE(o->property("navFixed").toBool(), true);
        QCOMPARE(o->property("barColor").value<QColor>(), s.surface);
        QCOMPARE(o->property("panelText").value<QColor>(), s.onSurface);
        QCOMPARE(o->property("indicator").value<QColor>(), s.surface);
        // The page called darkTheme with a colour written as text while the light theme was
        // active, so this also covers the conversion of the argument.
        QCOMPARE(o->property("darkPrimary").value<QColor>(), theme.darkTheme(0xFF013C6B).colorScheme.primary);

        // bindings follow a mode switch
        theme.setThemeMode(AppTheme::Mode::dark);
        // The object is not created again; the new values can reach it only through change
        // notifications that make the bindings evaluate afresh.
        QCOMPARE(o->property("dark").toBool(), true);
        QCOMPARE(o->property("primary").value<QColor>(), theme.darkTheme(0xFF013C6B).colorScheme.primary);
    }

    void qmlSingletonIsTheProgramsTheme()
    {
        // QML obtains a singleton through this factory. It must hand out the program's own theme,
        // or pages would show a second one that does not follow the settings.
        QCOMPARE(AppTheme::create(nullptr, nullptr), &AppTheme::instance());
    }
};

// The tests read and set the palette of QGuiApplication, so they need the main function that
// creates a GUI application.
QTEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
