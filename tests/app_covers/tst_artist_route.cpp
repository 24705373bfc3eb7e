/*
 * Checks how an artist travels to its page and how the page's colours are found. A row and an
 * optional palette are encoded into a location, pushed on a real router and read back from the
 * properties of its top entry, so encoding and decoding are tested together. The colour tests
 * paint bands of known colours, reduce the picture to swatches and apply these to a palette that
 * already has its theme set. The opener test swaps shared hooks to collect locations instead of
 * navigating, and puts them back before it checks anything.
 */
#include "app/artist_navigation/artist_openers.h"
#include "app/covers/cover_palette_extraction.h"
#include "app/router/app_router.h"
#include "app/router/route_queries.h"
#include "base/event_bus.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QThread>

using namespace velorin;
using namespace velorin::test;

namespace {

// The name and biography carry characters with a meaning in a query string (& = + % # ?), line
// breaks, markup and a non-Latin letter, so a missing escape shows up as a changed or shortened
// value. songCount and starred are left unset on purpose: the round trip must bring them back as
// absent, not as zero or false.
ArtistRow fullArtist()
{
    ArtistRow row;
    row.rowKey = QStringLiteral("0_S1_default_ar1");
    row.serverType = QStringLiteral("0");
    row.serverId = QStringLiteral("S1");
    row.sectionId = QStringLiteral("default");
    row.itemId = QStringLiteral("ar1");
    row.name = QStringLiteral("A&B=C+%#陈");
    row.biography = QStringLiteral("first line\nsecond line\r\n<b>third</b> & ?x=1");
    row.albumCount = 3;
    row.playCount = 12;
    row.rating = 4;
    row.size = 123456789.5;
    row.artistImageUrl = QStringLiteral("http://img/a.jpg?x=1&y=2");
    row.indexType = QStringLiteral("A");
    row.playDate = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    return row;
}

// The expected palette wherever no colour could be found: the theme is kept and nothing else is
// set.
CoverPalette noColours(bool dark)
{
    CoverPalette palette;
    palette.isDark = dark;
    return palette;
}

// What the artist page receives for a location.
struct Arrived {
    ArtistRow artist;
    CoverPalette palette;
};

// The bus is declared before the router that refers to it, so it is destroyed after it. A property
// that is missing or of another type comes back as a default-constructed value, which a test then
// sees as a failed comparison.
Arrived arrive(const QString& location)
{
    EventBus bus;
    AppRouter router(false, bus);
    router.push(location);
    const QVariantMap properties = router.top().properties;
    return {properties.value(QStringLiteral("artist")).value<ArtistRow>(),
            properties.value(QStringLiteral("palette")).value<CoverPalette>()};
}

// Stacks full-width bands from top to bottom; y runs on from one band into the next. Bands of 60
// and 40 rows give a 100 x 100 picture in which the first colour covers 60% of the pixels.
QImage filled(const QList<QPair<QColor, int>>& bands)
{
    int rows = 0;
    for (const auto& band : bands)
        rows += band.second;
    QImage image(100, rows, QImage::Format_RGB32);
    int y = 0;
    for (const auto& [colour, height] : bands) {
        for (int i = 0; i < height; ++i, ++y)
            for (int x = 0; x < 100; ++x)
                image.setPixelColor(x, y, colour);
    }
    return image;
}

} // namespace

class TestArtistRoute : public QObject {
    Q_OBJECT

private slots:
    void artistRoundTripsThroughTheRoute()
    {
        const ArtistRow sent = fullArtist();
        CoverPalette palette;
        palette.isDark = true;
        // Opaque white has all 32 bits set, so as an unsigned decimal it is 4294967295, beyond the
        // range of a signed 32-bit number. The title colour below is half-transparent black, which
        // shows that alpha survives as well.
        palette.backgroundColor = QColor::fromRgba(0xFFFFFFFFu);
        palette.titleColor = QColor::fromRgba(0x80000000u);
        const QString location = artistInfoLocation(sent, palette);
        QVERIFY(location.startsWith("/artist_info?"));
        QVERIFY(location.contains("backgroundColor=4294967295"));

        const Arrived got = arrive(location);
        QCOMPARE(got.artist.rowKey, sent.rowKey);
        QCOMPARE(got.artist.serverType, sent.serverType);
        QCOMPARE(got.artist.serverId, sent.serverId);
        QCOMPARE(got.artist.sectionId, sent.sectionId);
        QCOMPARE(got.artist.itemId, sent.itemId);
        QCOMPARE(got.artist.name, sent.name);
        QCOMPARE(got.artist.biography, sent.biography);
        QCOMPARE(got.artist.albumCount, 3);
        QCOMPARE(got.artist.songCount, std::nullopt);
        QCOMPARE(got.artist.playCount, sent.playCount);
        QCOMPARE(got.artist.rating, sent.rating);
        QCOMPARE(got.artist.size, sent.size);
        QCOMPARE(got.artist.artistImageUrl, sent.artistImageUrl);
        QCOMPARE(got.artist.indexType, sent.indexType);
        QCOMPARE(got.artist.playDate, sent.playDate);
        QCOMPARE(got.artist.starred, std::nullopt);
        QCOMPARE(got.palette, palette);
    }

    void absentValuesComeBackAbsent()
    {
        ArtistRow bare;
        // Sends a letter that is explicitly empty, which is a different case from a query without
        // the key, tested at the end.
        bare.indexType = QString();
        const Arrived got = arrive(artistInfoLocation(bare, std::nullopt));
        QCOMPARE(got.artist.albumCount, 0);
        QCOMPARE(got.artist.songCount, std::nullopt);
        QCOMPARE(got.artist.size, std::nullopt);
        QCOMPARE(got.artist.indexType, QString()); // an empty letter stays empty
        QCOMPARE(got.artist.biography, QString());
        // no palette keys: a light palette without colours
        QCOMPARE(got.palette, CoverPalette{});
        QVERIFY(!artistInfoLocation(bare, std::nullopt).contains("isDark"));
        // a missing letter reads as "#"
        QCOMPARE(artistRowFromQuery({}).indexType, QStringLiteral("#"));
    }

    void swatchesPickTheThemesBackground_data()
    {
        QTest::addColumn<QList<QColor>>("colours");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("background"); // invalid: none
        // vibrant (s 1, l 0.5) and light vibrant (s 1, l 0.75)
        const QList<QColor> vibrant{QColor::fromHsl(220, 255, 128), QColor::fromHsl(100, 255, 191)};
        // light muted (s 0.25, l 0.75) and dark muted (s 0.25, l 0.25)
        const QList<QColor> muted{QColor::fromHsl(200, 64, 191), QColor::fromHsl(80, 64, 64)};
        // Each pair holds one colour per theme, and the fitting one is first in the vibrant pair
        // for dark but second in the muted pair. As the first colour gets the larger band, a
        // choice made by area alone would fail two of these rows.
        QTest::newRow("vibrant pair, dark") << vibrant << true << vibrant[0];
        QTest::newRow("vibrant pair, light") << vibrant << false << vibrant[1];
        QTest::newRow("muted pair, dark") << muted << true << muted[1];
        QTest::newRow("muted pair, light") << muted << false << muted[0];
        // White has no saturation, so it fits neither a vibrant nor a muted background, and an
        // invalid colour marks that none is expected.
        QTest::newRow("plain white") << QList<QColor>{Qt::white} << false << QColor();
    }

    void swatchesPickTheThemesBackground()
    {
        QFETCH(QList<QColor>, colours);
        QFETCH(bool, dark);
        QFETCH(QColor, background);
        QList<QPair<QColor, int>> bands;
        // Two colours get 60 and 40 rows, a single one gets 60.
        for (int i = 0; i < colours.size(); ++i)
            bands.append({colours[i], 60 - 20 * i}); // the first colour dominates
        const PictureSwatches swatches = pictureSwatches(filled(bands));
        CoverPalette palette;
        palette.isDark = dark;
        applySwatches(palette, swatches);
        if (!background.isValid()) {
            QCOMPARE(palette, noColours(dark));
            return;
        }
        QVERIFY(palette.backgroundColor);
        // the histogram keeps 5 bits a channel
        const QColor got = *palette.backgroundColor;
        // Cutting a channel from 8 bits to 5 leaves steps of 8: 191 can come back as 184. Hence a
        // tolerance and not an exact comparison.
        QVERIFY2(qAbs(got.red() - background.red()) <= 8 && qAbs(got.green() - background.green()) <= 8
                     && qAbs(got.blue() - background.blue()) <= 8,
                 qPrintable(got.name() + " vs " + background.name()));
        QVERIFY(palette.primaryColor);
        // The primary colour follows the larger band in both themes, even when the background was
        // taken from the smaller one.
        QVERIFY(qAbs(palette.primaryColor->red() - colours[0].red()) <= 8);
    }

    void titleColourKeepsAContrastOfThree()
    {
        // dark background: white at some opacity; near-white background: black
        const QColor onDark = titleColorFor(qRgb(20, 30, 60));
        // rgb() reports the top byte as opaque whatever the alpha is, so it is masked off here and
        // the opacity is checked separately.
        QCOMPARE(onDark.rgb() & 0xFFFFFF, 0xFFFFFFu);
        QVERIFY(onDark.alpha() > 0 && onDark.alpha() < 255);
        const QColor onLight = titleColorFor(qRgb(240, 240, 200));
        QCOMPARE(onLight.rgb() & 0xFFFFFF, 0u);
    }

    void paletteGivesUpAfterItsLimit()
    {
        CoverPalette palette;
        palette.isDark = true;
        QElapsedTimer clock;
        clock.start();
        // The limit is 200 while the reader sleeps 1500 ms, so returning in under 1200 ms proves
        // that the task did not wait for it. The reader ends with a real dark vibrant colour: were
        // its late result applied, the palette would no longer equal the one without colours.
        runTask(extractCoverPalette(palette, QStringLiteral("/nowhere.png"), 200, [](const QString&) {
            QThread::msleep(1500);
            PictureSwatches swatches;
            swatches.swatches.append(PaletteSwatch{qRgb(10, 10, 200), 5});
            swatches.chosen[int(PaletteTarget::darkVibrant)] = swatches.swatches.first();
            return swatches;
        }));
        QVERIFY(clock.elapsed() < 1200);
        QCOMPARE(palette, noColours(true));

        // without a file or with a file that is no picture: no colours, no failure
        runTask(extractCoverPalette(palette, std::nullopt));
        runTask(extractCoverPalette(palette, QStringLiteral("/no/such/file.png")));
        QCOMPARE(palette, noColours(true));
        QThread::msleep(1500); // lets the abandoned worker end inside this test
    }

    void openerOpensThePageWithoutColoursWhenThePaletteFails()
    {
        TempAppFolder folder;
        QStringList pushed;
        // A copy of the hooks, put back before the first check: a failing QCOMPARE leaves the
        // function at once, and the replaced hook would then still refer to the destroyed list.
        ArtistOpenerHooks saved = artistOpenerHooks();
        artistOpenerHooks().push = [&](const QString& location) { pushed << location; };
        // The file is never created, so the palette step finds no colours; the page must open all
        // the same, with only the theme in its location.
        runTask(openArtistInfo(fullArtist(), true, folder.temp() + "/broken.png"));
        openArtistInfoNamed(fullArtist());
        artistOpenerHooks() = saved;
        QCOMPARE(pushed.size(), 2);
        const Arrived got = arrive(pushed[0]);
        QCOMPARE(got.artist.name, fullArtist().name);
        QCOMPARE(got.palette, noColours(true));
        QVERIFY(pushed[0].contains("isDark=true"));
        // The named opener is given no theme, so its location must not carry a palette key either.
        QVERIFY(!pushed[1].contains("isDark"));
    }
};

// A core application is enough, since QImage and QColor work without a GUI one.
QTEST_GUILESS_MAIN(TestArtistRoute)
#include "tst_artist_route.moc"
