// The decisions of the song-list page: its title, the play bar's label and count, the
// play-mode switch, locate, the in-list search and what a row tap does.
#include "support/fake_song_pages.h"

#include "pages/songs/song_list_page_controller.h"
#include "support/log_capture.h"

#include <QSignalSpy>
#include <QTest>

using namespace velorin;
using namespace velorin::test;

Q_DECLARE_METATYPE(velorin::PlayMode)

namespace {

struct Fixture {
    PlayModeSettings modes;
    int saves = 0;
    std::optional<ListServer> server = ListServer{MusicServerType::navidrome, false};
    QString queueId;
    QString currentKey;
    QList<std::optional<int>> played;
    FakeSongPages pages{30};

    SongListPageEnvironment env()
    {
        SongListPageEnvironment e;
        e.playModes = [this]() -> PlayModeSettings& { return modes; };
        e.savePlayModes = [this] { ++saves; };
        e.server = [this] { return server; };
        e.queueId = [this] { return queueId; };
        e.currentSongKey = [this] { return currentKey; };
        e.play = [this](SongListController&, std::optional<int> row) { played << row; };
        e.fetcher = pages.fetcher();
        e.firstLoadDelayMs = 0;
        return e;
    }
};

PageInfo page(const QString& kind, const QString& id = QStringLiteral("7"))
{
    PageInfo info;
    info.type = kind;
    info.id = id;
    info.pageTitle = QStringLiteral("Blue Train");
    return info;
}

} // namespace

class TestSongListPageController : public QObject {
    Q_OBJECT

private slots:
    void titleSwitchesOnceTheHeaderHasScrolledAway_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<QString>("title");
        QTest::newRow("album, at the top") << "album" << qreal(0) << "Playlist";
        QTest::newRow("album, just short") << "album" << qreal(151.9) << "Playlist";
        QTest::newRow("album, at 152") << "album" << qreal(152) << "Blue Train";
        QTest::newRow("folder, at the top") << "folder" << qreal(10) << "Folders";
        QTest::newRow("folder, scrolled") << "folder" << qreal(400) << "Blue Train";
    }
    void titleSwitchesOnceTheHeaderHasScrolledAway()
    {
        QFETCH(QString, kind);
        QFETCH(qreal, offset);
        QFETCH(QString, title);
        Fixture f;
        SongListPageController page_(page(kind), f.env());
        QSignalSpy changed(&page_, &SongListPageController::headerScrolledAwayChanged);
        page_.setScrollOffset(offset);
        page_.setScrollOffset(offset);
        QCOMPARE(page_.title(), title);
        QCOMPARE(changed.size(), offset >= 152 ? 1 : 0);
    }

    void playLabelAndSwitchFollowTheStoredMode_data()
    {
        QTest::addColumn<PlayMode>("stored");
        QTest::addColumn<QString>("label");
        QTest::addColumn<PlayMode>("afterSwitch");
        QTest::newRow("shuffle") << PlayMode::shuffle << "Shuffle Play" << PlayMode::all;
        QTest::newRow("all") << PlayMode::all << "Play All" << PlayMode::shuffle;
        QTest::newRow("one") << PlayMode::one << "Play All" << PlayMode::shuffle;
    }
    void playLabelAndSwitchFollowTheStoredMode()
    {
        QFETCH(PlayMode, stored);
        QFETCH(QString, label);
        QFETCH(PlayMode, afterSwitch);
        Fixture f;
        f.modes.albumSong = stored;
        SongListPageController album(page("album"), f.env());
        QCOMPARE(album.playLabel(), label);
        QCOMPARE(album.controller()->playMode, stored);
        LogCapture log;
        album.togglePlayMode();
        QVERIFY(log.contains(QStringLiteral("播放模式切换至：PlayMode.") + enumName(afterSwitch)));
        QCOMPARE(f.modes.albumSong, afterSwitch);
        QCOMPARE(f.saves, 1);
        QCOMPARE(album.controller()->playMode, afterSwitch);
        // playlists share the albums' mode
        SongListPageController playlist(page("song_list"), f.env());
        QCOMPARE(playlist.controller()->playMode, afterSwitch);
    }

    void genreListOnlyLogsTheSwitch()
    {
        Fixture f;
        SongListPageController genre(page("genre"), f.env());
        LogCapture log;
        genre.togglePlayMode();
        QVERIFY(log.contains(QStringLiteral("播放模式切换至：PlayMode.shuffle")));
        QCOMPARE(f.saves, 0);
        QCOMPARE(genre.controller()->playMode, PlayMode::all);
        QVERIFY(!genre.shuffle());
    }

    void playAllUsesTheStoredModeAndNoStartRow()
    {
        Fixture f;
        SongListPageController all(page("all_music", {}), f.env());
        QTRY_COMPARE(all.source()->count(), 30);
        f.modes.allSong = PlayMode::shuffle;
        all.playAll();
        QCOMPARE(all.controller()->playMode, PlayMode::shuffle);
        all.tapRow(4);
        QCOMPARE(f.played, (QList<std::optional<int>>{std::nullopt, 4}));
        // in select mode a tap selects
        all.controller()->toggleSelectMode(nullptr);
        all.tapRow(5);
        QCOMPARE(all.controller()->selectedIndices(), QList<int>{5});
        QCOMPARE(f.played.size(), 2);
        all.controller()->toggleSelectMode(nullptr);
    }

    void countTextCountsSongsOfFolders()
    {
        Fixture f;
        f.pages.songCount = 10;
        f.pages.folderCount = 3;
        SongListPageController folder(page("folder"), f.env());
        QTRY_COMPARE(folder.source()->count(), 13);
        QCOMPARE(folder.countText(), QStringLiteral(" (Total 10)"));
        SongListPageController album(page("album"), f.env());
        QTRY_COMPARE(album.source()->count(), 13);
        QCOMPARE(album.countText(), QStringLiteral(" (Total 13)"));
        QCOMPARE(SongListPageController::rowNumberText(998), QStringLiteral("999"));
        QCOMPARE(SongListPageController::rowNumberText(999), QStringLiteral("1.0k"));
    }

    void typingReloadsOnceAfterTheLastKey()
    {
        Fixture f;
        SongListPageController all(page("all_music", {}), f.env());
        QTRY_COMPARE(all.source()->count(), 30);
        f.pages.requests.clear();
        all.setSearchText(QStringLiteral("a"));
        QTest::qWait(200);
        all.setSearchText(QStringLiteral("ab"));
        QTest::qWait(250);
        QVERIFY(f.pages.requests.isEmpty());   // 250 ms after the last key
        QTRY_COMPARE(f.pages.requests.size(), 1);
        QCOMPARE(f.pages.requests[0].keyword, QStringLiteral("ab"));
        QCOMPARE(f.pages.requests[0].page, 1);
        QTest::qWait(600);
        QCOMPARE(f.pages.requests.size(), 1);
    }

    void locateFindsTheCurrentOrFirstUnplayedSong()
    {
        Fixture f;
        SongListPageController all(page("all_music", {}), f.env());
        QTRY_COMPARE(all.source()->count(), 30);
        LogCapture log;
        // another list plays: the first song never played, or the last row
        f.queueId = QStringLiteral("album=3");
        QCOMPARE(all.locate(), 0);
        QVERIFY(log.contains(QStringLiteral("不同列表，定位到未播放歌曲")));
        f.pages.answerFor = [&](const SongPageRequest& r) {
            auto p = f.pages.slice(r);
            for (int i = 0; i < p->result.items.size(); ++i)
                std::get<SongRow>(p->result.items[i]).playCount = i == 20 ? 0 : 3;
            return p;
        };
        all.source()->reloadFirstPage();
        QTRY_VERIFY(!all.source()->loadingFirstPage());
        QCOMPARE(all.locate(), 20);
        // this list plays: its current song
        f.queueId = QStringLiteral("all_music");
        f.currentKey = FakeSongPages::song(17).rowKey;
        QCOMPARE(all.locate(), 17);
        QVERIFY(log.contains(QStringLiteral("相同列表，定位到当前歌曲")));
        f.currentKey = QStringLiteral("gone");
        QCOMPARE(all.locate(), 29);
    }

    void locateIsAbsentOnAudioStationUnlessThisListPlays()
    {
        Fixture f;
        f.server = ListServer{MusicServerType::audioStation, false};
        SongListPageController album(page("album"), f.env());
        f.queueId = QStringLiteral("album=8");
        QVERIFY(!album.canLocateList());
        f.queueId = QStringLiteral("album=7");
        QVERIFY(album.canLocateList());
    }

    void currentRowFollowsTheQueueOfThisList()
    {
        Fixture f;
        SongListPageController album(page("album"), f.env());
        QTRY_COMPARE(album.source()->count(), 30);
        SongListSource& rows = *album.source();
        f.queueId = QStringLiteral("album=7");
        f.currentKey = FakeSongPages::song(2).rowKey;
        album.refreshCurrentSong();
        rows.setPlaying(true);
        QVERIFY(rows.data(rows.index(2), SongListSource::IsCurrentRole).toBool());
        QVERIFY(rows.data(rows.index(2), SongListSource::IsPlayingRole).toBool());
        QVERIFY(!rows.data(rows.index(3), SongListSource::IsCurrentRole).toBool());
        f.queueId = QStringLiteral("album=8");
        album.refreshCurrentSong();
        QVERIFY(!rows.data(rows.index(2), SongListSource::IsCurrentRole).toBool());
    }
};

QTEST_MAIN(TestSongListPageController)
#include "tst_song_list_page_controller.moc"
