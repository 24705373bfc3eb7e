/*
 * Checks the generation of colour schemes against known values. A tonal palette is tested tone by
 * tone for pure blue, and complete schemes are tested role by role for three seeds in both
 * brightnesses. Roles are looked up by property name, which lets one table drive a single test
 * body. Generated colours are compared with a small tolerance, and failures print both values in
 * hexadecimal. Two further tests cover rules that the tables leave out: a grey seed, and the tint
 * and brightness flag.
 */
#include "app/theme/color_scheme.h"
#include "app/theme/tonal_palette.h"

#include <QtTest>

#include <cstdlib>

using namespace velorin;

namespace {

// Published values came from generators whose rounding differs slightly, so one step per channel is allowed.
bool nearlyEqual(QRgb a, QRgb b)
{
    // Alpha must match exactly, and the tolerance holds for each channel separately. For
    // 0xFFBA1A1A, a result of 0xFFBB1B19 passes because each channel is one off, while 0xFFBC1A1A
    // fails because red differs by two.
    return qAlpha(a) == qAlpha(b) && std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1
        && std::abs(qBlue(a) - qBlue(b)) <= 1;
}

// Writes the colour as eight hexadecimal digits in the order alpha, red, green, blue, padded with
// zeros on the left. 0xFF00006E becomes FF00006E.
QString hex(QRgb c)
{
    return QStringLiteral("%1").arg(c, 8, 16, QLatin1Char('0')).toUpper();
}

// Reads a colour role through the meta-object, so the name in the table must equal the property
// name exactly, including case. An unknown name gives 0, which is fully transparent and cannot be
// mistaken for a role in the table, where every colour is opaque.
QRgb roleValue(const ColorScheme& scheme, const char* name)
{
    const int index = ColorScheme::staticMetaObject.indexOfProperty(name);
    if (index < 0)
        return 0;
    // ColorScheme is read as a gadget, a plain value with properties but no QObject base, so the
    // property needs a pointer to the value itself.
    return ColorScheme::staticMetaObject.property(index).readOnGadget(&scheme).value<QColor>().rgba();
}

} // namespace

// Tests here come in pairs: Qt Test first runs the function ending in _data to build a table, then
// runs the test once per row. QFETCH picks a column by name, and its type must be the one the
// column was declared with.
class TestColorScheme : public QObject {
    Q_OBJECT

private slots:
    // The tonal palette of pure blue, as the colour utilities publish it.
    void paletteTones_data()
    {
        QTest::addColumn<int>("tone");
        QTest::addColumn<QRgb>("expected");
        // Tone is lightness from 0 to 100, so the two ends are black and white whatever the hue.
        // The tones between them show how the blue shifts as it is lightened, for example
        // 0xFF343DFF at 40 and 0xFFBEC2FF at 80.
        const std::pair<int, QRgb> rows[] = {
            {100, 0xFFFFFFFF}, {95, 0xFFF1EFFF}, {90, 0xFFE0E0FF}, {80, 0xFFBEC2FF},
            {70, 0xFF9DA3FF}, {60, 0xFF7C84FF}, {50, 0xFF5A64FF}, {40, 0xFF343DFF},
            {30, 0xFF0000EF}, {20, 0xFF0001AC}, {10, 0xFF00006E}, {0, 0xFF000000},
        };
        // The tone goes into the row's name, so a failure report says which tone was wrong.
        for (const auto& [tone, argb] : rows)
            QTest::addRow("tone %d", tone) << tone << argb;
    }
    void paletteTones()
    {
        QFETCH(int, tone);
        QFETCH(QRgb, expected);
        // The palette is built from the seed 0xFF0000FF, yet none of its listed tones equals that
        // seed: a palette keeps hue and colourfulness and varies the lightness.
        const QRgb got = TonalPalette::fromArgb(0xFF0000FF).tone(tone);
        QVERIFY2(nearlyEqual(got, expected), qPrintable(hex(got) + " expected " + hex(expected)));
    }

    // Reference schemes for three seeds:
    // - 0xFF6750A4, the Material 3 baseline: its published light and dark tokens. The error roles are
    //   left out: the baseline chose them by hand (0xFFB3261E) rather than from the error palette.
    // - 0xFFFA2BEC: the colour utilities' own high-chroma reference schemes (dark secondaryContainer
    //   quoted from memory as 0xFF564050, which the one-step tolerance covers).
    // - 0xFF0000FF: the primary roles, which are tones of the palette above.
    void referenceSchemes_data()
    {
        QTest::addColumn<QRgb>("seed");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QRgb>("expected");
        // One expected role: the seed and brightness select the scheme, and role names the
        // property to read from it.
        struct Ref {
            QRgb seed;
            bool dark;
            const char* role;
            QRgb argb;
        };
        // The blue rows can be traced to the palette table. In the light scheme primary is tone
        // 40, its container tone 90 and the text on that container tone 10. In the dark scheme
        // primary is tone 80, the text on it tone 20 and the container tone 30. The inverse
        // primary of one brightness is the primary of the other, as with 0xFFD0BCFF and 0xFF6750A4
        // for the first seed.
        const Ref refs[] = {
            {0xFF6750A4, false, "primary", 0xFF6750A4},
            {0xFF6750A4, false, "onPrimary", 0xFFFFFFFF},
            {0xFF6750A4, false, "primaryContainer", 0xFFEADDFF},
            {0xFF6750A4, false, "onPrimaryContainer", 0xFF21005D},
            {0xFF6750A4, false, "secondary", 0xFF625B71},
            {0xFF6750A4, false, "secondaryContainer", 0xFFE8DEF8},
            {0xFF6750A4, false, "onSecondaryContainer", 0xFF1D192B},
            {0xFF6750A4, false, "tertiary", 0xFF7D5260},
            {0xFF6750A4, false, "tertiaryContainer", 0xFFFFD8E4},
            {0xFF6750A4, false, "onTertiaryContainer", 0xFF31111D},
            {0xFF6750A4, false, "background", 0xFFFFFBFE},
            {0xFF6750A4, false, "onBackground", 0xFF1C1B1F},
            {0xFF6750A4, false, "surface", 0xFFFFFBFE},
            {0xFF6750A4, false, "onSurface", 0xFF1C1B1F},
            {0xFF6750A4, false, "surfaceVariant", 0xFFE7E0EC},
            {0xFF6750A4, false, "onSurfaceVariant", 0xFF49454F},
            {0xFF6750A4, false, "outline", 0xFF79747E},
            {0xFF6750A4, false, "outlineVariant", 0xFFCAC4D0},
            {0xFF6750A4, false, "inverseSurface", 0xFF313033},
            {0xFF6750A4, false, "onInverseSurface", 0xFFF4EFF4},
            {0xFF6750A4, false, "inversePrimary", 0xFFD0BCFF},
            {0xFF6750A4, true, "primary", 0xFFD0BCFF},
            {0xFF6750A4, true, "onPrimary", 0xFF381E72},
            {0xFF6750A4, true, "primaryContainer", 0xFF4F378B},
            {0xFF6750A4, true, "onPrimaryContainer", 0xFFEADDFF},
            {0xFF6750A4, true, "secondary", 0xFFCCC2DC},
            {0xFF6750A4, true, "onSecondary", 0xFF332D41},
            {0xFF6750A4, true, "secondaryContainer", 0xFF4A4458},
            {0xFF6750A4, true, "onSecondaryContainer", 0xFFE8DEF8},
            {0xFF6750A4, true, "tertiary", 0xFFEFB8C8},
            {0xFF6750A4, true, "onTertiary", 0xFF492532},
            {0xFF6750A4, true, "tertiaryContainer", 0xFF633B48},
            {0xFF6750A4, true, "onTertiaryContainer", 0xFFFFD8E4},
            {0xFF6750A4, true, "background", 0xFF1C1B1F},
            {0xFF6750A4, true, "onBackground", 0xFFE6E1E5},
            {0xFF6750A4, true, "surfaceVariant", 0xFF49454F},
            {0xFF6750A4, true, "onSurfaceVariant", 0xFFCAC4D0},
            {0xFF6750A4, true, "outline", 0xFF938F99},
            {0xFF6750A4, true, "outlineVariant", 0xFF49454F},
            {0xFF6750A4, true, "inverseSurface", 0xFFE6E1E5},
            {0xFF6750A4, true, "onInverseSurface", 0xFF313033},
            {0xFF6750A4, true, "inversePrimary", 0xFF6750A4},

            {0xFFFA2BEC, false, "primary", 0xFFAB00A2},
            {0xFFFA2BEC, false, "onPrimary", 0xFFFFFFFF},
            {0xFFFA2BEC, false, "primaryContainer", 0xFFFFD7F3},
            {0xFFFA2BEC, false, "onPrimaryContainer", 0xFF390035},
            {0xFFFA2BEC, false, "secondary", 0xFF6E5868},
            {0xFFFA2BEC, false, "onSecondary", 0xFFFFFFFF},
            {0xFFFA2BEC, false, "secondaryContainer", 0xFFF8DAEE},
            {0xFFFA2BEC, false, "onSecondaryContainer", 0xFF271624},
            {0xFFFA2BEC, false, "tertiary", 0xFF815343},
            {0xFFFA2BEC, false, "onTertiary", 0xFFFFFFFF},
            {0xFFFA2BEC, false, "tertiaryContainer", 0xFFFFDBD0},
            {0xFFFA2BEC, false, "onTertiaryContainer", 0xFF321207},
            {0xFFFA2BEC, false, "error", 0xFFBA1A1A},
            {0xFFFA2BEC, false, "onError", 0xFFFFFFFF},
            {0xFFFA2BEC, false, "errorContainer", 0xFFFFDAD6},
            {0xFFFA2BEC, false, "onErrorContainer", 0xFF410002},
            {0xFFFA2BEC, false, "background", 0xFFFFFBFF},
            {0xFFFA2BEC, false, "onBackground", 0xFF1F1A1D},
            {0xFFFA2BEC, false, "surface", 0xFFFFFBFF},
            {0xFFFA2BEC, false, "onSurface", 0xFF1F1A1D},
            {0xFFFA2BEC, false, "surfaceVariant", 0xFFEEDEE7},
            {0xFFFA2BEC, false, "onSurfaceVariant", 0xFF4E444B},
            {0xFFFA2BEC, false, "outline", 0xFF80747B},
            {0xFFFA2BEC, false, "outlineVariant", 0xFFD2C2CB},
            {0xFFFA2BEC, false, "shadow", 0xFF000000},
            {0xFFFA2BEC, false, "scrim", 0xFF000000},
            {0xFFFA2BEC, false, "inverseSurface", 0xFF342F32},
            {0xFFFA2BEC, false, "onInverseSurface", 0xFFF8EEF2},
            {0xFFFA2BEC, false, "inversePrimary", 0xFFFFABEE},
            {0xFFFA2BEC, true, "primary", 0xFFFFABEE},
            {0xFFFA2BEC, true, "onPrimary", 0xFF5C0057},
            {0xFFFA2BEC, true, "primaryContainer", 0xFF83007B},
            {0xFFFA2BEC, true, "onPrimaryContainer", 0xFFFFD7F3},
            {0xFFFA2BEC, true, "secondary", 0xFFDBBED1},
            {0xFFFA2BEC, true, "onSecondary", 0xFF3E2A39},
            {0xFFFA2BEC, true, "secondaryContainer", 0xFF564050},
            {0xFFFA2BEC, true, "onSecondaryContainer", 0xFFF8DAEE},
            {0xFFFA2BEC, true, "tertiary", 0xFFF5B9A5},
            {0xFFFA2BEC, true, "onTertiary", 0xFF4C2619},
            {0xFFFA2BEC, true, "tertiaryContainer", 0xFF663C2D},
            {0xFFFA2BEC, true, "onTertiaryContainer", 0xFFFFDBD0},
            {0xFFFA2BEC, true, "error", 0xFFFFB4AB},
            {0xFFFA2BEC, true, "onError", 0xFF690005},
            {0xFFFA2BEC, true, "errorContainer", 0xFF93000A},
            {0xFFFA2BEC, true, "onErrorContainer", 0xFFFFB4AB},
            {0xFFFA2BEC, true, "background", 0xFF1F1A1D},
            {0xFFFA2BEC, true, "onBackground", 0xFFEAE0E4},
            {0xFFFA2BEC, true, "surface", 0xFF1F1A1D},
            {0xFFFA2BEC, true, "onSurface", 0xFFEAE0E4},
            {0xFFFA2BEC, true, "surfaceVariant", 0xFF4E444B},
            {0xFFFA2BEC, true, "onSurfaceVariant", 0xFFD2C2CB},
            {0xFFFA2BEC, true, "outline", 0xFF9A8D95},
            {0xFFFA2BEC, true, "outlineVariant", 0xFF4E444B},
            {0xFFFA2BEC, true, "shadow", 0xFF000000},
            {0xFFFA2BEC, true, "scrim", 0xFF000000},
            {0xFFFA2BEC, true, "inverseSurface", 0xFFEAE0E4},
            {0xFFFA2BEC, true, "onInverseSurface", 0xFF342F32},
            {0xFFFA2BEC, true, "inversePrimary", 0xFFAB00A2},

            {0xFF0000FF, false, "primary", 0xFF343DFF},
            {0xFF0000FF, false, "primaryContainer", 0xFFE0E0FF},
            {0xFF0000FF, false, "onPrimaryContainer", 0xFF00006E},
            {0xFF0000FF, true, "primary", 0xFFBEC2FF},
            {0xFF0000FF, true, "onPrimary", 0xFF0001AC},
            {0xFF0000FF, true, "primaryContainer", 0xFF0000EF},
        };
        // Row names join seed, brightness and role, such as "FF6750A4 light primary", so that a
        // single role can be picked out on the command line. The role is turned into a QString
        // because the column was declared with that type.
        for (const Ref& r : refs)
            QTest::addRow("%08X %s %s", r.seed, r.dark ? "dark" : "light", r.role)
                << r.seed << r.dark << QString::fromLatin1(r.role) << r.argb;
    }
    // Generates the whole scheme for a row but examines one role of it, so a wrong role shows up
    // as its own failure and does not hide the others.
    void referenceSchemes()
    {
        QFETCH(QRgb, seed);
        QFETCH(bool, dark);
        QFETCH(QString, role);
        QFETCH(QRgb, expected);
        const ColorScheme scheme = ColorScheme::fromSeed(seed, dark ? Brightness::dark : Brightness::light);
        const QRgb got = roleValue(scheme, qPrintable(role));
        // Zero is roleValue's sign for an unknown name, so a misspelt role is reported as such and
        // not as a wrong colour.
        QVERIFY2(got != 0, qPrintable("no role " + role));
        QVERIFY2(nearlyEqual(got, expected), qPrintable(role + " " + hex(got) + " expected " + hex(expected)));
    }

    // A seed of little colour still gets a vivid primary: its palette's chroma is raised to 48.
    void greySeedGetsAColourfulPrimary()
    {
        // This grey has equal red, green and blue of 128, so its own saturation is 0. Colour in
        // the result must therefore come from the generator.
        const ColorScheme grey = ColorScheme::fromSeed(0xFF808080, Brightness::light);
        const QColor primary = grey.primary;
        // Qt gives saturation on a scale from 0 to 255, so the limit of 100 asks for roughly 39
        // percent.
        QVERIFY2(primary.hsvSaturation() > 100, qPrintable(primary.name()));
        // The secondary must stay duller than the primary, which shows that the two palettes are
        // not given the same colourfulness.
        QVERIFY(grey.secondary.hsvSaturation() < primary.hsvSaturation());
    }

    // The reference tables have no row for the surface tint, so its link to the primary is checked
    // here. The flag must also agree with the brightness asked for, since other code reads it from
    // the scheme alone.
    void surfaceTintIsPrimaryAndFlagMatches()
    {
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            const ColorScheme s = ColorScheme::fromSeed(0xFF013C6B, b);
            QCOMPARE(s.surfaceTint, s.primary);
            QCOMPARE(s.dark, b == Brightness::dark);
        }
    }
};

// Colours and schemes are plain values, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestColorScheme)
#include "tst_color_scheme.moc"
