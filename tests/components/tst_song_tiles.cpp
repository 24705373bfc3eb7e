/*
 * Covers song rows, folder rows and cover cards, from the rules behind their look to what is drawn
 * and tapped. The first tests describe a row from plain data and compare its tones, tags, marks
 * and tap answers, with file look-ups replaced by lambdas where the disk does not matter. Later
 * tests load the QML tiles and click them, following offline mode, theme, router and cover
 * loading. Those settings are program-wide, so init and cleanup, or the test itself, put back what
 * a test changes.
 */
#include "app/router/app_router.h"
#include "app/theme/app_theme.h"
#include "base/network_state.h"
#include "components/rows/song_tile_look.h"
#include "components/rows/song_tiles.h"
#include "model/app_localizations.h"
#include "settings/global_settings.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QPointer>
#include <QScopeGuard>

#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velorin;
using velorin::test::QmlTestView;
using velorin::test::waitUntil;

namespace {

// A row with everything the look rules ask for filled in; tests then change single fields. Passing
// 0 for both size and duration gives the row of unknown length. The play count of 3 keeps the
// number from taking the never-played colour.
SongRow song(qint64 size = 4'000'000, qint64 duration = 200)
{
    SongRow row;
    row.rowKey = QStringLiteral("0_s1_default_a");
    row.serverType = QStringLiteral("subsonic");
    row.serverId = QStringLiteral("s1");
    row.sectionId = QStringLiteral("default");
    row.id = QStringLiteral("a");
    row.title = QStringLiteral("Song A");
    row.artists = {QStringLiteral("X"), QStringLiteral("Y")};
    row.album = QStringLiteral("Album");
    row.size = size;
    row.duration = duration;
    row.suffix = QStringLiteral("flac");
    row.bitRate = 900;
    row.playCount = 3;
    return row;
}

SongTileLook lookOf(const SongRow& row, const SongTileContext& context, bool fileOnDisk)
{
    // The on-disk check is answered by the table's flag, so no real file is needed for the offline
    // cases.
    return describeSongTile(row, context, false, [fileOnDisk](const SongRow&) { return fileOnDisk; });
}

// Every text item below `item` whose text carries markup must show it as plain text.
void verifyPlainText(QQuickItem* item, const QString& markup, int* seen)
{
    // The text class is private to Qt Quick, so items are recognised by class name. The text must
    // contain the markup, not equal it, because a row may join several fields into one text.
    if (item->inherits("QQuickText") && item->property("text").toString().contains(markup)) {
        // Counted so that the caller can tell a passed check from one that found no matching text
        // at all.
        ++*seen;
        QCOMPARE(item->property("textFormat").toInt(), 0 /* Text.PlainText */);
        QVERIFY2(item->property("implicitWidth").toReal() > 0, "markup text drew nothing");
    }
    for (QQuickItem* child : item->childItems())
        verifyPlainText(child, markup, seen);
}

} // namespace

class TestSongTiles : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        setAppLocale(QLocale(QLocale::English));
        // These singletons keep their values between tests, so each test starts online and with
        // single tap to play.
        NetworkState::instance().setOfflineMode(false);
        GlobalSettings::instance().personalization.doubleClickToPlay = false;
    }
    // Runs after a failed test as well, so a test that stopped early does not leave the following
    // ones offline.
    void cleanup() { NetworkState::instance().setOfflineMode(false); }

    void look_data()
    {
        QTest::addColumn<SongRow>("row");
        QTest::addColumn<QVariantMap>("context");
        QTest::addColumn<bool>("fileOnDisk");
        QTest::addColumn<QString>("titleTone");
        QTest::addColumn<QString>("indexTone");
        QTest::addColumn<QString>("formatTag");
        QTest::addColumn<bool>("available");

        QTest::newRow("online, normal") << song() << QVariantMap{} << false << "normal" << "normal" << "flac 900K" << true;
        QTest::newRow("offline with the file") << song() << QVariantMap{{"offline", true}} << true
                                               << "normal" << "normal" << "flac 900K" << true;
        // Only the title turns grey when the file is missing; the number keeps its normal tone.
        QTest::newRow("offline without the file") << song() << QVariantMap{{"offline", true}} << false
                                                  << "grey" << "normal" << "flac 900K" << false;
        // Size and duration must both be unknown for the tag to be replaced by the text; the
        // suffix and bit rate are then not shown although the row has them.
        QTest::newRow("size and duration unknown") << song(0, 0) << QVariantMap{} << false
                                                   << "normal" << "normal" << "Unknown Duration" << true;
        QTest::newRow("current, unknown duration: orange") << song(0, 0) << QVariantMap{{"isCurrent", true}} << false
                                                           << "orange" << "orange" << "Unknown Duration" << true;
        // A size of 10 with duration 0 is enough to leave the unknown state, so the current row
        // gets the accent colour instead of orange.
        QTest::newRow("current, size known: accent") << song(10, 0) << QVariantMap{{"isCurrent", true}} << false
                                                     << "accent" << "accent" << "flac 900K" << true;
        // Colour and availability are separate answers: the current row keeps its accent tone
        // although it cannot be played offline.
        QTest::newRow("current beats unavailable") << song() << QVariantMap{{"isCurrent", true}, {"offline", true}}
                                                   << false << "accent" << "accent" << "flac 900K" << false;
        SongRow neverPlayed = song();
        neverPlayed.playCount = 0;
        QTest::newRow("never played: green number") << neverPlayed << QVariantMap{} << false
                                                    << "normal" << "green" << "flac 900K" << true;
        QTest::newRow("local list: no bit rate") << song() << QVariantMap{{"inLocalList", true}} << false
                                                 << "normal" << "normal" << "flac" << true;
        SongRow cached = song();
        cached.suffix = std::nullopt;
        cached.local = LocalSongRow{};
        cached.local->cachedFilePath = QStringLiteral("a.mp3");
        cached.local->cacheFileSuffix = QStringLiteral("mp3");
        // 3,145,828 bytes × 8 over 200 s is about 125.8 kbit/s, shown as 126K; the same size is
        // shown as 3 MB.
        cached.local->cacheFileSize = 3 * 1024 * 1024 + 100;
        QTest::newRow("cached file: its extension, rate and size") << cached << QVariantMap{} << false
                                                                   << "normal" << "normal" << "mp3 126K 3 MB" << true;
        SongRow noSuffix = song();
        noSuffix.suffix = std::nullopt;
        // Without a suffix the tag is the rate alone, with no leading space.
        QTest::newRow("no suffix") << noSuffix << QVariantMap{} << false << "normal" << "normal" << "900K" << true;
        SongRow inBits = song();
        // A rate this large is taken as bits per second and divided by 1000, so 96000 shows as 96K
        // while 900 stays 900K.
        inBits.bitRate = 96000;
        QTest::newRow("bit rate in bits per second") << inBits << QVariantMap{} << false << "normal" << "normal"
                                                     << "flac 96K" << true;
    }

    // A file kept here shows the rate it was made at when that is well below the library's.
    void formatTagOfALocalFile_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<qint64>("bitRate");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("fileBytes");
        QTest::addColumn<QString>("formatTag");
        // 200 s at 128 kbps: 3,200,000 bytes
        QTest::newRow("downloaded at 128K of a 192K song") << "mp3" << 192LL << "/music/A.mp3" << 3'200'000LL << "mp3 128K";
        QTest::newRow("a flac song transcoded to mp3") << "flac" << 900LL << "/music/A.mp3" << 3'200'000LL << "mp3 128K";
        // 5,000,000 bytes × 8 over 200 s is 200 kbit/s, a little above the library's 192. That is
        // not below the stated rate, so the library's figure stays.
        QTest::newRow("at the library's rate, tags and all") << "mp3" << 192LL << "/music/A.mp3" << 5'000'000LL << "mp3 192K";
        QTest::newRow("in the audio cache at 128K") << "mp3" << 320LL << "0_s1_default_a.mp3" << 3'200'000LL << "mp3 128K";
        // A library rate of 0 means unknown, so the rate worked out from the file is used without
        // any comparison.
        QTest::newRow("the library does not say") << "mp3" << 0LL << "/music/A.mp3" << 3'200'000LL << "mp3 128K";
        QTest::newRow("no file") << "mp3" << 192LL << "" << 0LL << "mp3 192K";
    }
    void formatTagOfALocalFile()
    {
        QFETCH(QString, suffix);
        QFETCH(qint64, bitRate);
        QFETCH(QString, path);
        QFETCH(qint64, fileBytes);
        QFETCH(QString, formatTag);
        SongRow row = song(10'000'000, 200);
        row.suffix = suffix;
        row.bitRate = bitRate;
        row.local = LocalSongRow{};
        if (!path.isEmpty())
            row.local->cachedFilePath = path;
        // The last argument supplies the file size, so the paths in the table need not exist. A
        // byte count of 0 is handed over as no value, which means no file was found.
        const SongTileLook look = describeSongTile(row, SongTileContext{}, false, {}, [&](const SongRow&) {
            return fileBytes > 0 ? std::optional(fileBytes) : std::nullopt;
        });
        QCOMPARE(look.formatTag, formatTag);
    }

    // The program's own look-up finds the downloaded file on disk.
    void formatTagReadsTheDownloadedFile()
    {
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("A.mp3")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only the length matters: 3,200,000 bytes × 8 over 200 s gives the 128 kbit/s expected
        // below, although the content is not audio.
        file.write(QByteArray(3'200'000, 'x'));
        // Closing writes out what is still buffered, so the size read from disk is the full one.
        file.close();
        SongRow row = song(10'000'000, 200);
        row.suffix = QStringLiteral("mp3");
        row.bitRate = 192;
        row.local = LocalSongRow{};
        row.local->cachedFilePath = file.fileName();
        // Called without look-up arguments, so the defaults have to find the file and its size on
        // disk themselves.
        QCOMPARE(describeSongTile(row, SongTileContext{}).formatTag, QStringLiteral("mp3 128K"));
    }

    void look()
    {
        QFETCH(SongRow, row);
        QFETCH(QVariantMap, context);
        QFETCH(bool, fileOnDisk);
        QFETCH(QString, titleTone);
        QFETCH(QString, indexTone);
        QFETCH(QString, formatTag);
        QFETCH(bool, available);
        SongTileContext c;
        // A key missing from the map converts to false, so a row of the table names only the flags
        // it switches on.
        c.isCurrent = context.value("isCurrent").toBool();
        c.inLocalList = context.value("inLocalList").toBool();
        c.offlineMode = context.value("offline").toBool();
        const SongTileLook look = lookOf(row, c, fileOnDisk);
        QCOMPARE(look.titleToneName(), titleTone);
        QCOMPARE(look.indexToneName(), indexTone);
        QCOMPARE(look.formatTag, formatTag);
        QCOMPARE(look.available, available);
        // The expected state tone is worked out from the row rather than listed: orange when size
        // and duration are both below 1, otherwise accent, whether or not the song is current.
        QCOMPARE(look.stateToneName(), QString(row.size < 1 && row.duration < 1 ? "orange" : "accent"));
    }

    void leadingCellAndIndex_data()
    {
        QTest::addColumn<QVariantMap>("context");
        QTest::addColumn<QVariant>("track");
        QTest::addColumn<QVariant>("disc");
        QTest::addColumn<QString>("leading");
        QTest::addColumn<QString>("indexText");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("animated");
        QTest::newRow("list position") << QVariantMap{{"indexText", "12"}} << QVariant() << QVariant()
                                       << "rowNumber" << "12" << "" << false;
        QTest::newRow("album: track 3 of disc 2") << QVariantMap{{"inAlbum", true}, {"multiDisc", true}} << QVariant(3)
                                                  << QVariant(2) << "rowNumber" << "3" << "2" << false;
        // The disc number is present but the album is not marked as multi-disc, so no badge may
        // appear.
        QTest::newRow("single-disc album: no disc badge") << QVariantMap{{"inAlbum", true}} << QVariant(3) << QVariant(1)
                                                          << "rowNumber" << "3" << "" << false;
        // A song without a track number shows 1 in an album, and disc 0 gives no badge.
        QTest::newRow("album: no track, disc 0") << QVariantMap{{"inAlbum", true}} << QVariant() << QVariant(0)
                                                 << "rowNumber" << "1" << "" << false;
        // Selecting takes precedence: the check box replaces the playing mark even on the current,
        // playing song.
        QTest::newRow("selecting") << QVariantMap{{"selecting", true}, {"isCurrent", true}, {"isPlaying", true}}
                                   << QVariant() << QVariant() << "checkBox" << "" << "" << false;
        // The map has no powerSave key, and the test reads a missing one as true, which is why the
        // equaliser stands still here.
        QTest::newRow("playing, power save") << QVariantMap{{"isCurrent", true}, {"isPlaying", true}}
                                             << QVariant() << QVariant() << "nowPlaying" << "" << "" << false;
        QTest::newRow("playing, animated") << QVariantMap{{"isCurrent", true}, {"isPlaying", true}, {"powerSave", false}}
                                           << QVariant() << QVariant() << "nowPlaying" << "" << "" << true;
        // The playing mark needs both flags; a paused current song goes back to its number.
        QTest::newRow("current, paused") << QVariantMap{{"isCurrent", true}, {"indexText", "4"}}
                                         << QVariant() << QVariant() << "rowNumber" << "4" << "" << false;
    }

    void leadingCellAndIndex()
    {
        QFETCH(QVariantMap, context);
        QFETCH(QVariant, track);
        QFETCH(QVariant, disc);
        QFETCH(QString, leading);
        QFETCH(QString, indexText);
        QFETCH(QString, badge);
        QFETCH(bool, animated);
        SongRow row = song();
        // An invalid variant means the table gives no number, so the field is left as song() made
        // it instead of being set to 0.
        if (track.isValid())
            row.track = track.toLongLong();
        if (disc.isValid())
            row.discNumber = disc.toLongLong();
        SongTileContext c;
        c.indexText = context.value("indexText").toString();
        c.inAlbum = context.value("inAlbum").toBool();
        c.multiDisc = context.value("multiDisc").toBool();
        c.selecting = context.value("selecting").toBool();
        c.isCurrent = context.value("isCurrent").toBool();
        c.isPlaying = context.value("isPlaying").toBool();
        // The one flag whose missing key counts as true, so a row has to switch power saving off
        // to get the animation.
        c.powerSaveMode = context.value("powerSave", true).toBool();
        const SongTileLook look = lookOf(row, c, false);
        QCOMPARE(look.leadingName(), leading);
        // The number is compared only where the cell shows one; the check box and the playing mark
        // leave the text open.
        if (leading == "rowNumber")
            QCOMPARE(look.indexText, indexText);
        QCOMPARE(look.discBadge, badge);
        QCOMPARE(look.animatedEqualiser, animated);
    }

    void marksAndMenu()
    {
        SongRow row = song();
        // Any date marks the song as starred; only its presence is tested, so the current time
        // will do.
        row.starred = QDateTime::currentDateTimeUtc();
        SongTileContext c;
        QVERIFY(lookOf(row, c, false).starredMark);
        QVERIFY(!lookOf(row, c, false).cachedMark);
        QVERIFY(lookOf(row, c, false).menuButton);
        c.showStarred = false;  // the favourites list
        QVERIFY(!lookOf(row, c, false).starredMark);
        c.tvMode = true;
        QVERIFY(!lookOf(row, c, false).menuButton);
        // Switched back so that the next missing menu button can only be due to selecting.
        c.tvMode = false;
        c.selecting = true;
        QVERIFY(!lookOf(row, c, false).menuButton);
    }

    void artistsAndAlbum_data()
    {
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << QStringList{"X", "Y"} << "Album" << "X/Y - Album";
        QTest::newRow("no album") << QStringList{"X"} << "" << "X";
        // With no artists the separator must go too, so the text does not start with a dash.
        QTest::newRow("no artist") << QStringList{} << "Album" << "Album";
    }

    void artistsAndAlbum()
    {
        QFETCH(QStringList, artists);
        QFETCH(QString, album);
        QFETCH(QString, text);
        SongRow row = song();
        row.artists = artists;
        row.album = album;
        QCOMPARE(songArtistAlbumText(row), text);
    }

    void tapRules_data()
    {
        QTest::addColumn<bool>("doubleClickToPlay");
        QTest::addColumn<bool>("selecting");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("onCheckBox");
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("twice");
        QTest::newRow("single tap plays") << false << false << true << false << true << false;
        QTest::newRow("double-click setting: double tap plays") << true << false << true << false << false << true;
        // While selecting, the double-click setting is set aside, so one tap is enough to mark a
        // row.
        QTest::newRow("double-click setting, selecting: single tap") << true << true << true << false << true << false;
        QTest::newRow("unavailable ignores taps") << false << false << false << false << false << false;
        QTest::newRow("unavailable, double-click setting") << true << false << false << false << false << false;
        // The check box answers even for a song that cannot be played, because marking a row does
        // not need its file.
        QTest::newRow("unavailable: check box still works") << false << true << false << true << true << false;
    }

    void tapRules()
    {
        QFETCH(bool, doubleClickToPlay);
        QFETCH(bool, selecting);
        QFETCH(bool, available);
        QFETCH(bool, onCheckBox);
        QFETCH(bool, single);
        QFETCH(bool, twice);
        // Both kinds of tap are asked for in every row: a row that answers to one must stay silent
        // for the other, or a double tap would act twice.
        QCOMPARE(songTapResponds(false, doubleClickToPlay, selecting, available, onCheckBox), single);
        QCOMPARE(songTapResponds(true, doubleClickToPlay, selecting, available, onCheckBox), twice);
    }

    // The row as drawn: offline without a local file it is grey and a click plays nothing;
    // with the downloaded file it stays normal and plays.
    void offlineRowOnScreen_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QColor>("titleColor");
        QTest::addColumn<int>("taps");
        // An invalid colour stands for the normal tone; the test then compares the title with the
        // row's number instead of a fixed colour.
        QTest::newRow("downloaded file on disk") << true << QColor() << 1;
        QTest::newRow("no file") << false << QColor(0xFF9E9E9E) << 0;
    }

    void offlineRowOnScreen()
    {
        QFETCH(bool, withFile);
        QFETCH(QColor, titleColor);
        QFETCH(int, taps);
        test::TempAppFolder folder;
        const QString file = folder.downloads() + QStringLiteral("/song-a.flac");
        // The block closes the file before the row is built, so the look-up meets a finished file
        // and not one still open for writing.
        if (withFile) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("fLaC");
        }
        // Set before the QML is loaded, because the look is worked out during loading and its
        // context does not pass an offline flag.
        NetworkState::instance().setOfflineMode(true);
        QmlTestView view({600, 200});
        QVERIFY(view.load(QStringLiteral(
            "Item { property int taps: 0\n"
            "  SongTile { objectName: 'row'; width: 600\n"
            "    look: SongTiles.lookFor({ rowKey: '0_s1_default_a', serverId: 's1', id: 'a', title: 'Song A',\n"
            "      duration: 200, size: 4000000, suffix: 'flac', bitRate: 900, playCount: 2,\n"
            "      cachedFilePath: '%1' }, { indexText: '1' })\n"
            "    onTapped: parent.taps++ } }").arg(file)));
        QQuickItem* title = view.get(QStringLiteral("songTileTitle"));
        if (titleColor.isValid())
            QCOMPARE(title->property("color").value<QColor>(), titleColor);
        else
            QCOMPARE(title->property("color").value<QColor>(), view.get(QStringLiteral("songTileIndex"))->property("color").value<QColor>());
        view.click(title);
        // Allows a tap that should not happen to arrive before the count is read.
        QTest::qWait(50);
        QCOMPARE(view.root()->property("taps").toInt(), taps);
    }

    // Switching offline mode on while the list is shown greys the row that has no local file.
    void rowFollowsOfflineMode()
    {
        QmlTestView view({600, 100});
        // The context reads SongTiles.offlineMode inside the binding; that makes QML work out the
        // look again when the mode changes. A fixed value there would leave the row as it was.
        QVERIFY(view.load(QStringLiteral(
            "SongTile { width: 600; look: SongTiles.lookFor({ rowKey: '0_s1_default_a', serverId: 's1', id: 'a',"
            " title: 'Song A', size: 1, duration: 1, playCount: 1 }, { indexText: '1', offlineMode: SongTiles.offlineMode }) }")));
        QQuickItem* title = view.get(QStringLiteral("songTileTitle"));
        // Checked first, so the grey seen later is a real change and not the colour the row
        // started with.
        QVERIFY(title->property("color").value<QColor>() != QColor(0xFF9E9E9E));
        NetworkState::instance().setOfflineMode(true);
        QVERIFY(waitUntil([&] { return title->property("color").value<QColor>() == QColor(0xFF9E9E9E); }));
        NetworkState::instance().setOfflineMode(false);
        QVERIFY(waitUntil([&] { return title->property("color").value<QColor>() != QColor(0xFF9E9E9E); }));
    }

    void unknownDurationIsOrangeOnScreen_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << "en" << "Unknown Duration";
        QTest::newRow("zh") << "zh" << "未知时长";
    }

    void unknownDurationIsOrangeOnScreen()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        setAppLocale(QLocale(locale));
        QmlTestView view({600, 100});
        // Suffix and bit rate are given on purpose: with size and duration both 0 the
        // unknown-duration text must still replace them.
        QVERIFY(view.load(QStringLiteral(
            "SongTile { width: 600; look: SongTiles.lookFor({ title: 'Stream', size: 0, duration: 0, suffix: 'mp3',"
            " bitRate: 320 }, { indexText: '1', isCurrent: true }) }")));
        QQuickItem* tag = view.get(QStringLiteral("songTileFormatText"));
        QCOMPARE(tag->property("text").toString(), text);
        QCOMPARE(tag->property("color").value<QColor>(), QColor(0xFFFF9800));
        // The border is a grouped property, an object of its own, so its colour is read through
        // that object.
        QCOMPARE(view.get(QStringLiteral("songTileFormatTag"))->property("border").value<QObject*>()->property("color").value<QColor>(), QColor(0xFFFF9800));
        // The title is orange as well because the row is the current song and its size and
        // duration are unknown.
        QCOMPARE(view.get(QStringLiteral("songTileTitle"))->property("color").value<QColor>(), QColor(0xFFFF9800));
    }

    void doubleClickToPlayIgnoresSingleClick()
    {
        // Set before the row is loaded; init switches it back for the next test.
        GlobalSettings::instance().personalization.doubleClickToPlay = true;
        QmlTestView view({600, 100});
        QVERIFY(view.load(QStringLiteral(
            "Item { property int taps: 0\n"
            "  SongTile { width: 600; look: SongTiles.lookFor({ title: 'A', size: 1, duration: 1 }, { indexText: '1' })\n"
            "    onTapped: parent.taps++ } }")));
        QQuickItem* title = view.get(QStringLiteral("songTileTitle"));
        view.click(title);
        QTest::qWait(400);  // past the double-click interval
        QCOMPARE(view.root()->property("taps").toInt(), 0);
        // The point is taken from the title's place in the scene, since the double click is sent
        // to the window and not to the item.
        const QPoint at = QmlTestView::sceneRect(title).center().toPoint();
        QTest::mouseDClick(&view.view(), Qt::LeftButton, {}, at);
        QVERIFY(test::waitUntil([&] { return view.root()->property("taps").toInt() == 1; }));
    }

    // TV pages draw on a dark ground in either theme: the rows keep white texts there, and the
    // row the remote's focus is on stands out.
    void tvRowsOnTheDarkGround_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("background");
        // The %1 is filled in by the test, which loads the same row once with the TV look and once
        // without.
        QTest::newRow("song row") << QStringLiteral(
            "SongTile { objectName: 'row'; width: 600; tvLook: %1; look: SongTiles.lookFor({ title: 'Song A', size: 1,"
            " duration: 1, playCount: 2, artists: ['Ann'], album: 'B' }, { indexText: '1' }) }")
                                  << QStringLiteral("songTileTitle") << QStringLiteral("songTileBackground");
        QTest::newRow("folder row") << QStringLiteral("FolderTile { objectName: 'row'; width: 600; tvLook: %1; folderName: 'Jazz' }")
                                    << QStringLiteral("folderTileName") << QStringLiteral("folderTileBackground");
    }

    void tvRowsOnTheDarkGround()
    {
        QFETCH(QString, qml);
        QFETCH(QString, text);
        QFETCH(QString, background);
        const AppTheme::Mode before = AppTheme::instance().themeMode();
        // In the light theme the ordinary row text is not white, so white can only come from the
        // TV look.
        AppTheme::instance().setThemeMode(AppTheme::Mode::light);
        // The guard restores the theme on every way out, including the early return of a failed
        // check.
        auto restore = qScopeGuard([before] { AppTheme::instance().setThemeMode(before); });
        for (const bool tv : {false, true}) {
            QmlTestView view({600, 100});
            QVERIFY(view.load(qml.arg(tv ? "true" : "false")));
            const QColor colour = view.get(text)->property("color").value<QColor>();
            // Compares two truths, so it checks both directions: white with the TV look and
            // anything but white without it.
            QVERIFY2((colour == QColor(Qt::white)) == tv, qPrintable(colour.name()));
            view.get(QStringLiteral("row"))->forceActiveFocus();
            const QColor focused = view.get(background)->property("color").value<QColor>();
            // On the dark ground the focused row must have a background that is not fully
            // transparent and is light, above 200 on the 0 to 255 scale. The ordinary look is not
            // held to this.
            if (tv)
                QVERIFY2(focused.alpha() > 0 && focused.lightness() > 200, qPrintable(focused.name(QColor::HexArgb)));
        }
    }

    void folderOpensItsSongList()
    {
        const PageInfo info = folderPageInfo(QStringLiteral("f9"), QStringLiteral("Jazz"));
        // The flag is expected as the text "false", not as a boolean, and the subtitle as an empty
        // text that is still present.
        QCOMPARE(info.toJson(), (QVariantMap{{"type", "folder"}, {"pageTitle", "Jazz"}, {"pageSubTitle", ""},
                                             {"id", "f9"}, {"isSmartPlaylist", "false"}}));
    }

    void folderRowTap_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("opens the folder's songs") << true;
        QTest::newRow("multi-select: no reaction") << false;
    }

    void folderRowTap()
    {
        QFETCH(bool, enabled);
        AppRouter& router = AppRouter::instance();
        // Brings the shared router back to one page, so the depths of 1 and 2 below do not depend
        // on earlier tests.
        router.go(QStringLiteral("/"));
        QmlTestView view({600, 100});
        // The id and the name contain a space and an ampersand to show that they reach the page
        // unchanged, with no escaping left in them.
        QVERIFY(view.load(QStringLiteral("FolderTile { width: 600; folderId: 'f 9&x'; folderName: 'Jazz & Blues'; enabled: %1 }")
                              .arg(enabled ? "true" : "false")));
        view.click(view.get(QStringLiteral("folderTileName")));
        QTest::qWait(20);
        if (!enabled) {
            QCOMPARE(router.depth(), 1);
            return;
        }
        QCOMPARE(router.depth(), 2);
        QCOMPARE(router.top().settings.name, std::optional<QString>(QStringLiteral("songs")));
        // Rebuilds the page info from the route's map and compares it with a freshly made one, so
        // the trip through the map must lose nothing.
        QCOMPARE(PageInfo::fromMap(router.top().properties.value(QStringLiteral("pageInfo")).toMap()),
                 folderPageInfo(QStringLiteral("f 9&x"), QStringLiteral("Jazz & Blues")));
        router.go(QStringLiteral("/"));
    }

    // The card's placeholder shows until its cover is drawn; a cover that fails to load leaves it.
    void coverCardPlaceholder_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<bool>("placeholder");
        QTest::newRow("no cover control") << "" << true;
        QTest::newRow("a drawn control") << "coverDelegate: Component { Rectangle { color: 'red' } }" << false;
        // A cover control exists here but never gets its picture, so the placeholder must depend
        // on what is drawn and not on the control being there.
        QTest::newRow("picture that does not load")
            << "coverDelegate: Component { Image { source: 'file:///nonexistent/cover.png' } }" << true;
    }

    void coverCardPlaceholder()
    {
        QFETCH(QString, slot);
        QFETCH(bool, placeholder);
        QmlTestView view({300, 300});
        QVERIFY(view.load(QStringLiteral("Item { CoverCard { size: 160; title: 'A'; %1 } }").arg(slot)));
        // Gives the failing picture time to report its error before the placeholder is checked.
        QTest::qWait(50);
        QCOMPARE(view.get(QStringLiteral("coverCardPlaceholder"))->isVisible(), placeholder);
    }

    // By default the card shows its cover request through CoverImage: the picture replaces the
    // placeholder, the card passes the file on, and another request gets another picture.
    void coverCardShowsItsCoverRequest()
    {
        // Declared before the view and therefore removed after it, so the picture files exist as
        // long as the card may read them.
        QTemporaryDir dir;
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString first = dir.filePath(QStringLiteral("first.png"));
        const QString second = dir.filePath(QStringLiteral("second.png"));
        QVERIFY(picture.save(first));
        QVERIFY(picture.save(second));
        QmlTestView view({300, 300});
        // The parentheses make the braces an object; without them QML would read a block of
        // statements.
        QVERIFY(view.load(QStringLiteral("CoverCard { size: 160; title: 'A'; cover: ({ source: '%1' }) }").arg(first)));
        QVERIFY(waitUntil([&] { return !view.get(QStringLiteral("coverCardPlaceholder"))->isVisible(); }));
        QQuickItem* shown = view.get(QStringLiteral("coverPicture"));
        QVERIFY(shown->isVisible());
        // The picture is 64 px wide and high, yet it must fill the 160 px card.
        QCOMPARE(QmlTestView::sceneRect(shown).size(), QSizeF(160, 160));
        // A guarded pointer turns null when the object is deleted; that is how the test sees below
        // that the old cover control was dropped.
        QPointer<QObject> control = view.get(QStringLiteral("coverCardSlot"))->property("item").value<QObject*>();
        QCOMPARE(control->property("file").toString(), first);

        // The signal is declared in QML and has no C++ member to point to, so it is named as text.
        // The spy starts after the first picture has loaded and records only what follows.
        QSignalSpy loaded(view.root(), SIGNAL(coverLoaded(QVariant)));
        view.root()->setProperty("cover", QVariantMap{{QStringLiteral("source"), second}});
        QVERIFY(waitUntil([&] { return !control; }));
        QVERIFY(waitUntil([&] { return !loaded.isEmpty(); }));
        // Both files hold the same red picture, so the file name is what proves that the second
        // request was the one shown.
        QCOMPARE(loaded.first().first().toString(), second);
    }

    void coverCardNewKeyBuildsANewCover()
    {
        QmlTestView view({300, 300});
        QVERIFY(view.load(QStringLiteral(
            "CoverCard { size: 160; coverKey: '0-a'; coverDelegate: Component { Rectangle { color: 'red' } } }")));
        QQuickItem* slot = view.get(QStringLiteral("coverCardSlot"));
        QPointer<QObject> first = slot->property("item").value<QObject*>();
        QVERIFY(first);
        // Only the key changes while the delegate stays the same, so a rebuilt control is due to
        // the key alone.
        view.root()->setProperty("coverKey", QStringLiteral("0-b"));
        QVERIFY(waitUntil([&] { return !first; }));
        // The slot must be filled again, not merely emptied, once the first control is gone.
        QVERIFY(slot->property("item").value<QObject*>());
    }

    // A linked subtitle (an album's artist) reports its own tap; the rest of the card opens the card.
    void coverCardSubtitleLink_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("linked") << true;
        QTest::newRow("plain") << false;
    }
    void coverCardSubtitleLink()
    {
        QFETCH(bool, linked);
        QmlTestView view({300, 300});
        QVERIFY(view.load(QStringLiteral("CoverCard { size: 160; title: 'Album'; subtitle: 'Artist'; subtitleLinked: %1 }")
                              .arg(linked ? "true" : "false")));
        QSignalSpy card(view.root(), SIGNAL(tapped()));
        QSignalSpy artist(view.root(), SIGNAL(subtitleTapped()));
        view.click(view.get(QStringLiteral("coverCardSubtitleLink")));
        // One click is counted on exactly one side: by the link when it is active, otherwise by
        // the card beneath it.
        QCOMPARE(artist.size(), linked ? 1 : 0);
        QCOMPARE(card.size(), linked ? 0 : 1);
        view.click(view.get(QStringLiteral("coverCardTitle")));
        // The counts add up over both clicks: a plain subtitle already gave the card one tap, so
        // the title's click makes it two.
        QCOMPARE(card.size(), linked ? 1 : 2);
    }

    // Server and tag texts are shown as they are: markup in a title stays visible text.
    void serverTextIsPlain_data()
    {
        QTest::addColumn<QString>("qml");
        // The markup goes into title, artist and suffix at once, so several texts of the row are
        // checked in one pass.
        QTest::newRow("song row")
            << "SongTile { width: 600; look: SongTiles.lookFor({ title: '<b>x</b>', artists: ['<b>x</b>'],"
               " album: '<i>y</i>', size: 1, duration: 1, suffix: '<b>x</b>' }, { indexText: '1' }) }";
        QTest::newRow("folder row") << "FolderTile { width: 600; folderName: '<b>x</b>' }";
        QTest::newRow("cover card") << "CoverCard { title: '<b>x</b>'; subtitle: '<b>x</b>' }";
        QTest::newRow("marquee") << "MarqueeText { width: 300; height: 20; text: '<b>x</b>' }";
        QTest::newRow("link") << "LinkText { text: '<b>x</b>' }";
        QTest::newRow("index bar") << "AlphabetIndexBar { letters: ['<b>x</b>'] }";
        QTest::newRow("option sheet")
            << "FilterSection { title: '<b>x</b>'; options: [{ label: '<b>x</b>', enabled: true }] }";
    }

    void serverTextIsPlain()
    {
        QFETCH(QString, qml);
        QmlTestView view({800, 600});
        QVERIFY(view.load(QStringLiteral("Item { %1 }").arg(qml)));
        int seen = 0;
        verifyPlainText(view.root(), QStringLiteral("<b>x</b>"), &seen);
        // Keeps the test from passing empty-handed: if no item showed the markup, no format was
        // compared.
        QVERIFY2(seen > 0, "no text with the markup was drawn");
    }
};

QTEST_MAIN(TestSongTiles)
#include "tst_song_tiles.moc"
