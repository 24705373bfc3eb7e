// The "songs" route page over its real controller and the database: the all-songs list shows
// its rows and its play bar, a click on a row plays that song and marks the row, the filter
// button, its pickers and the sort choice narrow and order the rows, and an album shows its stars.
#include "components/icons/app_icons.h"
#include "components/popup/popup_layer_controller.h"
#include "components/rows/song_tile_look.h"
#include "database/song_store.h"
#include "pages/lists/list_filters.h"
#include "pages/lists/song_list_source.h"
#include "app/playlist_files/playlist_file_actions.h"
#include "components/toast/toast_center.h"
#include "model/app_localizations.h"
#include "pages/lists/playlist_song_removal.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/network_state.h"
#include "database/row_values.h"
#include "server/data/data_support.h"
#include "server/data/playlist_relations.h"
#include "pages/lists/song_list_controller.h"
#include "pages_server_setup/page_shots.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "server/config/server_config.h"
#include "server/config/server_config_list.h"
#include "server/data/album_data.h"
#include "server/music_service_manager.h"
#include "server/subsonic/subsonic_factories.h"
#include "settings/global_settings.h"
#include "support/database_fixture.h"
#include "support/fake_player_backend.h"
#include "support/keyboard_user.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/shown_messages.h"

#include <QMetaProperty>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QStyleHints>
#include <QtTest>

#include <algorithm>

using namespace velorin;
using namespace velorin::test;


namespace {

// Rows are built between frames: a row being built again (after the rows were read anew) is
// not there for a moment.
bool rowIsCurrent(const QmlTestView& view, const QString& name)
{
    const QQuickItem* row = view.find(name, true);
    return row && row->property("look").value<SongTileLook>().current;
}

// Each value `property` took, with `flag` as it stood then, as the item changed.
class ChangeLog : public QObject {
    Q_OBJECT
public:
    ChangeLog(QObject* target, const char* property, const char* flag)
        : m_target(target), m_property(property), m_flag(flag)
    {
        const QMetaMethod record = metaObject()->method(metaObject()->indexOfSlot("record()"));
        for (const char* name : {property, flag}) {
            const QMetaProperty meta = target->metaObject()->property(target->metaObject()->indexOfProperty(name));
            connect(target, meta.notifySignal(), this, record);
        }
    }
    bool sawWhile(double value, bool flag) const
    {
        return std::any_of(m_seen.begin(), m_seen.end(), [&](const auto& seen) {
            return seen.first == value && seen.second == flag;
        });
    }
    QString dump() const
    {
        QStringList out;
        for (const auto& [value, flag] : m_seen)
            out << QStringLiteral("%1/%2").arg(value).arg(flag);
        return out.join(u' ');
    }

public slots:
    void record() { m_seen.append({m_target->property(m_property).toDouble(), m_target->property(m_flag).toBool()}); }

private:
    QObject* m_target;
    const char* m_property;
    const char* m_flag;
    QList<QPair<double, bool>> m_seen;
};

} // namespace

class TestSongsRoutePage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        GlobalSettings::instance().reset();
        QList<SongRow> songs;
        for (int i = 0; i < 300; ++i) {
            Song song = fixtureSong(QStringLiteral("s%1").arg(i));
            song.createTime = QDateTime::fromSecsSinceEpoch(1700000000 + i);
            songs << SongRow::fromServer(song);
        }
        runTask(saveSongs(songs));

        registerSubsonicFamilyFactories();
        MusicServiceConfig::Identity identity{QStringLiteral("dev"), QStringLiteral("Velorin"), QStringLiteral("1.0.0"),
                                              QStringLiteral("pc"), QStringLiteral("Linux"), QStringLiteral("pc")};
        m_config = std::make_unique<MusicServiceConfig>(identity, std::nullopt, std::vector<std::shared_ptr<ServerConfig>>{});
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = QStringLiteral("ann");
        ServerConfig::Options options;
        options.id = QStringLiteral("S1");
        addServer(*m_config, ServerConfig::create(MusicServerType::subsonic,
                      {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}}, {credentials}, options), true);
        musicServiceManager().loadConfig(*m_config);

        PlayerService& service = PlayerService::instance();
        PlayQueueController::Hooks hooks;
        hooks.activePlayer = [&service] { return service.activePlayer(); };
        hooks.trimSongCache = []() -> QCoro::Task<> { co_return; };
        m_controller = &installPlayQueueController(service, std::move(hooks));
        service.addPlayer(PlayerType::local, std::make_unique<FakeBackend>(*m_controller, m_settings));
        service.installControllerItemForwarder();
        service.setReady();
    }

    // The popup layer is app-wide: the next page starts without a panel of the last one.
    void cleanup() { QTRY_VERIFY(!PopupLayer::instance().isVisible()); }

    void clickOnARowPlaysThatSong()
    {
        QmlTestView view(QSize(1000, 700));
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral(
            "SongsRoutePage { anchors.fill: parent; pageInfo: ({type: 'all_music', pageTitle: 'All Songs'}) }"))));
        QTRY_VERIFY(view.find(QStringLiteral("songRow_3"), true));
        QCOMPARE(view.get(QStringLiteral("playLabel"))->property("text").toString(), QStringLiteral("Play All"));
        QCOMPARE(view.get(QStringLiteral("countText"))->property("text").toString(), QStringLiteral(" (Total 300)"));
        QCOMPARE(view.get(QStringLiteral("pageScaffold"))->property("title").toString(), QStringLiteral("Playlist"));

        auto* rows = view.get(QStringLiteral("songsRoutePage"))->property("rows").value<SongListSource*>();
        QVERIFY(rows);
        const QString key = rows->data(rows->index(3), SongListSource::RowKeyRole).toString();
        QCOMPARE(rows->data(rows->index(3), SongListSource::TitleRole).toString(), QStringLiteral("Song s296"));

        QQuickItem* row = view.get(QStringLiteral("songRow_3"));
        view.click(row);
        QTRY_VERIFY(m_controller->queue() && m_controller->currentItem());
        QCOMPARE(m_controller->currentItem()->id, key);
        QCOMPARE(m_controller->queue()->id, QStringLiteral("all_music"));
        QTRY_VERIFY(rowIsCurrent(view, QStringLiteral("songRow_3")));
        QVERIFY(view.find(QStringLiteral("songRow_4"), true));
        QVERIFY(!rowIsCurrent(view, QStringLiteral("songRow_4")));
    }

    // In the default window the header is the full one; its cover is the first row's album
    // cover, and the in-list search has a clear button that brings every row back.
    void headerCoverAndSearchClear()
    {
        QmlTestView view(QSize(1000, 600));
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral(
            "SongsRoutePage { anchors.fill: parent; pageInfo: ({type: 'all_music', pageTitle: 'All Songs'}) }"))));
        QTRY_VERIFY(view.find(QStringLiteral("songRow_0"), true));
        QCOMPARE(view.get(QStringLiteral("listHeader"))->height(), 152.0);
        auto* rows = view.get(QStringLiteral("songsRoutePage"))->property("rows").value<SongListSource*>();
        const SongRow first = std::get<SongRow>(*rows->itemAt(0));
        QQuickItem* cover = view.get(QStringLiteral("listHeaderCover"));
        QVERIFY(cover->isVisible());
        QCOMPARE(cover->property("itemId").toString(), first.albumId);
        QCOMPARE(cover->property("serverId").toString(), first.serverId);
        // the fake server has no pictures: the built-in album picture stands in
        QQuickItem* standIn = view.get(QStringLiteral("listHeaderDefaultCover"));
        QTRY_COMPARE(standIn->property("status").toInt(), 1); // Image.Ready
        QVERIFY(standIn->isVisible());

        QQuickItem* clear = view.get(QStringLiteral("searchClearButton"));
        QVERIFY(!clear->isVisible());
        // the rows past the first page were just added: click what has been drawn
        view.waitForFrame();
        view.click(view.get(QStringLiteral("searchField")));
        view.typeText(QStringLiteral("s299"));
        QTRY_COMPARE(rows->count(), 1);
        QTRY_VERIFY(clear->isVisible());
        view.click(clear);
        QCOMPARE(view.get(QStringLiteral("searchField"))->property("text").toString(), QString());
        QTRY_COMPARE(rows->total(), 300);
    }

    // One notch of a mouse wheel moves the desktop's wheel scroll lines (3 here) in rows, at most
    // a page (the rows below the play bar but one); a touchpad moves by its own pixels.
    void aWheelNotchMovesTheDesktopsLines_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<int>("rowsPerNotch"); // 0: the page, fewer than 3 rows
        QTest::addColumn<double>("moved");     // touchpad pixels
        QTest::newRow("8 rows in view") << 600 << QPoint(0, -120) << QPoint() << 3 << 0.0;
        QTest::newRow("13 rows in view") << 900 << QPoint(0, -120) << QPoint() << 3 << 0.0;
        QTest::newRow("two notches") << 600 << QPoint(0, -240) << QPoint() << 3 << 0.0;
        QTest::newRow("a short view: a page") << 300 << QPoint(0, -120) << QPoint() << 0 << 0.0;
        QTest::newRow("touchpad") << 600 << QPoint(0, -40) << QPoint(0, -37) << 0 << 37.0;
    }
    void aWheelNotchMovesTheDesktopsLines()
    {
        QFETCH(int, height);
        QFETCH(QPoint, angle);
        QFETCH(QPoint, pixels);
        QFETCH(int, rowsPerNotch);
        QFETCH(double, moved);
        QCOMPARE(QGuiApplication::styleHints()->wheelScrollLines(), 3);
        QmlTestView view(QSize(1000, height));
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral(
            "SongsRoutePage { anchors.fill: parent; pageInfo: ({type: 'all_music', pageTitle: 'All Songs'}) }"))));
        QTRY_VERIFY(view.find(QStringLiteral("songRow_0"), true));
        QQuickItem* list = view.get(QStringLiteral("songList"));
        if (pixels.isNull()) {
            const int page = int((list->height() - 64) / 64) - 1;
            if (rowsPerNotch == 0) {
                QVERIFY2(page >= 1 && page < 3, qPrintable(QString::number(page)));
                rowsPerNotch = page;
            }
            moved = -angle.y() / 120.0 * rowsPerNotch * 64;
        }
        const double before = list->property("contentY").toDouble();
        const QPointF at = QmlTestView::sceneRect(list).center();
        QWheelEvent notch(at, view.view().mapToGlobal(at.toPoint()), pixels, angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view.view(), &notch);
        QCOMPARE(list->property("contentY").toDouble() - before, moved);
    }

    // Scrolling to the end of the rows loads the next page until the list is complete.
    void scrollingToTheEndLoadsEveryPage()
    {
        QmlTestView view(QSize(1000, 700));
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral(
            "SongsRoutePage { anchors.fill: parent; pageInfo: ({type: 'all_music', pageTitle: 'All Songs'}) }"))));
        QTRY_VERIFY(view.find(QStringLiteral("songRow_3"), true));
        auto* rows = view.get(QStringLiteral("songsRoutePage"))->property("rows").value<SongListSource*>();
        QQuickItem* list = view.get(QStringLiteral("songList"));
        for (int step = 0; step < 200 && !view.find(QStringLiteral("songRow_299"), true); ++step) {
            const double bottom = list->property("originY").toDouble() + list->property("contentHeight").toDouble()
                - list->height();
            list->setProperty("contentY", bottom);
            QTest::qWait(20);
        }
        QCOMPARE(rows->count(), 300);
        QVERIFY(view.find(QStringLiteral("songRow_299"), true));
    }

    // The scroll bar spans the list's total from its first page on; dragging it to the middle
    // shows the middle rows, read by their page, not every page before them.
    void theScrollBarSpansTheWholeList()
    {
        QmlTestView view(QSize(1000, 700));
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral(
            "SongsRoutePage { anchors.fill: parent; pageInfo: ({type: 'all_music', pageTitle: 'All Songs'}) }"))));
        QTRY_VERIFY(view.find(QStringLiteral("songRow_3"), true));
        auto* rows = view.get(QStringLiteral("songsRoutePage"))->property("rows").value<SongListSource*>();
        QCOMPARE(rows->count(), 300);
        QVERIFY(rows->extendedToTotal());
        QQuickItem* bar = view.get(QStringLiteral("songListScrollBar"));
        QVERIFY(bar->property("size").toDouble() < 0.1);

        // press on the bar's top, drag to its middle
        const QRectF track = QmlTestView::sceneRect(bar);
        const QPointF top(track.center().x(), track.top() + 4);
        QTest::mousePress(&view.view(), Qt::LeftButton, Qt::NoModifier, top.toPoint());
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(&view.view(), QPointF(top.x(), top.y() + (track.height() / 2 - 4) * i / 10).toPoint());
        QTest::mouseRelease(&view.view(), Qt::LeftButton, Qt::NoModifier,
                            QPointF(top.x(), track.top() + track.height() / 2).toPoint());
        QTRY_VERIFY(bar->property("position").toDouble() > 0.4);
        // a row of the middle, shown as a song
        auto middleRow = [&]() -> QQuickItem* {
            for (int i = 120; i < 180; ++i)
                if (QQuickItem* row = view.find(QStringLiteral("songRow_%1").arg(i), true))
                    return row;
            return nullptr;
        };
        QTRY_VERIFY(middleRow());
        QVERIFY(!view.find(QStringLiteral("songRow_3"), true));
    }

    // The filter button's menu sets a filter at once or through its picker, and the filter
    // button shows that one is active; the rows are those of the filter.
    void filterMenuAndPickersNarrowTheList()
    {
        QmlTestView view(QSize(1000, 700));
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral(
            "SongsRoutePage { anchors.fill: parent; pageInfo: ({type: 'all_music', pageTitle: 'All Songs'}) }"))));
        QTRY_VERIFY(view.find(QStringLiteral("songRow_3"), true));
        auto* rows = view.get(QStringLiteral("songsRoutePage"))->property("rows").value<SongListSource*>();
        QQuickItem* button = view.get(QStringLiteral("filterButton"));
        QCOMPARE(button->property("icon").toString(), QStringLiteral("filter_list"));

        view.click(button);
        QVERIFY(view.clickWhenShown(QStringLiteral("filterMenuItem_%1").arg(int(FilterMenuAction::favorite))));
        QTRY_VERIFY(rows->filter && rows->filter->type == FilterType::favorite);
        QTRY_COMPARE(rows->count(), 0);   // no song of the fixture is starred
        QCOMPARE(button->property("icon").toString(), QStringLiteral("filter_alt"));

        // the rating picker opens after its menu has closed; "Unrated" (the last) sets 0 stars
        view.click(button);
        const QString rating = QStringLiteral("filterMenuItem_%1").arg(int(FilterMenuAction::ratingPicker));
        QVERIFY(view.clickWhenShown(rating));
        QTRY_COMPARE(view.findAll(QStringLiteral("filterOption"), true).size(), 6);
        QCOMPARE(view.get(QStringLiteral("filterSectionTitle"))->property("text").toString(), QStringLiteral("Filter by Rating"));
        view.click(view.findAll(QStringLiteral("filterOption"), true).last());
        QTRY_VERIFY(rows->filter && rows->filter->type == FilterType::stars);
        QCOMPARE(rows->filter->value.toInt(), 0);
        QTRY_COMPARE(rows->total(), 300);   // every fixture song is unrated
        QTRY_VERIFY(!view.find(QStringLiteral("filterSection"), true));

        view.click(button);
        const QString clear = QStringLiteral("filterMenuItem_%1").arg(int(FilterMenuAction::clear));
        QVERIFY(view.clickWhenShown(clear));
        QTRY_VERIFY(!rows->filter);
        QCOMPARE(button->property("icon").toString(), QStringLiteral("filter_list"));
    }

    // "More" → "Sort Method" opens the sort picker; a new order is stored for all songs and the
    // list comes back in that order (oldest first).
    void moreMenuSortsTheList()
    {
        GlobalSettings::instance().sortType.allSongSortType = SortType::addTimeDesc;
        QmlTestView view(QSize(1000, 700));
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral(
            "SongsRoutePage { anchors.fill: parent; pageInfo: ({type: 'all_music', pageTitle: 'All Songs'}) }"))));
        QTRY_VERIFY(view.find(QStringLiteral("songRow_3"), true));
        auto* rows = view.get(QStringLiteral("songsRoutePage"))->property("rows").value<SongListSource*>();
        QCOMPARE(rows->data(rows->index(0), SongListSource::TitleRole).toString(), QStringLiteral("Song s299"));

        QQuickItem* more = nullptr;
        const auto buttons = view.get(QStringLiteral("commandBar"))->childItems();
        for (QQuickItem* child : buttons)
            if (child->inherits("QQuickAbstractButton"))
                more = child;
        QVERIFY(more);
        view.click(more);
        QVERIFY(view.clickWhenShown(QStringLiteral("listMenuItem_sort")));
        QTRY_VERIFY(view.find(QStringLiteral("filterSection"), true));
        QCOMPARE(view.get(QStringLiteral("filterSectionTitle"))->property("text").toString(),
                 QStringLiteral("Please Select Sorting Method"));
        QQuickItem* byName = nullptr;
        for (QQuickItem* label : view.findAll(QStringLiteral("filterOptionLabel"), true))
            if (label->property("text").toString() == QStringLiteral("Sort by Add Time"))
                byName = label;
        QVERIFY(byName);
        view.click(byName);
        QTRY_COMPARE(GlobalSettings::instance().sortType.allSongSortType, SortType::addTimeAsc);
        QTRY_COMPARE(rows->data(rows->index(0), SongListSource::TitleRole).toString(), QStringLiteral("Song s0"));
    }

    // An album list shows the album's stars; a star chosen while the server cannot be reached
    // comes back to the album's own rating.
    void albumStarsShowTheRatingAndKeepItWhenRefused()
    {
        Album album;
        album.serverType = QStringLiteral("subsonic");
        album.serverId = QStringLiteral("S1");
        album.sectionId = QStringLiteral("default");
        album.id = QStringLiteral("al1");
        album.title = QStringLiteral("Album");
        album.rating = 2;
        album.createdTime = QDateTime::fromSecsSinceEpoch(1700000000);
        runTask(saveAlbums({AlbumRow::fromServer(album)}));

        QmlTestView view(QSize(1000, 700));
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral(
            "SongsRoutePage { anchors.fill: parent; pageInfo: ({type: 'album', id: 'al1', pageTitle: 'Album'}) }"))));
        QTRY_VERIFY(view.find(QStringLiteral("albumRatingStars"), true));
        QQuickItem* stars = view.get(QStringLiteral("albumRatingStars"));
        QCOMPARE(stars->property("value").toDouble(), 2.0);
        QCOMPARE(view.get(QStringLiteral("ratingStar_1"))->property("text").toString(), AppIcons::glyph(QStringLiteral("star")));
        QCOMPARE(view.get(QStringLiteral("ratingStar_2"))->property("text").toString(),
                 AppIcons::glyph(QStringLiteral("star_border")));

        // The refusal from the closed port may come back while the click is still being delivered:
        // what the stars showed is read off every change, not sampled afterwards.
        ChangeLog shown(stars, "value", "busy");
        view.click(view.get(QStringLiteral("ratingStar_3")));
        QTRY_VERIFY_WITH_TIMEOUT(!stars->property("busy").toBool(), 15000);
        // shown at once: four stars while the rating was being sent
        QVERIFY2(shown.sawWhile(4.0, true), qPrintable(shown.dump()));
        QCOMPARE(stars->property("value").toDouble(), 2.0);
    }

    // Ctrl and Shift clicks select as in a desktop list, the bar takes the player bar's place,
    // Ctrl+A selects every row and Escape leaves select mode.
    void multiSelectByClicksAndKeys()
    {
        QmlTestView view(QSize(1000, 700));
        QVERIFY(view.load(QmlTestView::withAppLayers(pageWithBar(QStringLiteral("type: 'all_music', pageTitle: 'All Songs'")))));
        QTRY_VERIFY(view.find(QStringLiteral("songRow_3"), true));
        auto* list = view.get(QStringLiteral("songsRoutePage"))->property("listController").value<SongListController*>();
        clickWith(view, view.get(QStringLiteral("songRow_1")), Qt::ControlModifier);
        QVERIFY(list->selectMode());
        clickWith(view, view.get(QStringLiteral("songRow_3")), Qt::ShiftModifier);
        QCOMPARE(list->selectedIndices(), (QList<int>{1, 2, 3}));
        QTRY_VERIFY(view.find(QStringLiteral("selectionAction_download"), true));
        QVERIFY(view.find(QStringLiteral("selectionAction_add"), true));
        QVERIFY(!view.find(QStringLiteral("selectionAction_remove"), true));   // not a playlist
        QTRY_VERIFY(view.get(QStringLiteral("songRow_2"))->property("look").value<SongTileLook>().selected);
        // a plain click toggles while selecting, and does not play
        view.click(view.get(QStringLiteral("songRow_2")));
        QCOMPARE(list->selectedIndices(), (QList<int>{1, 3}));

        view.get(QStringLiteral("songList"))->forceActiveFocus();
        view.pressKey(Qt::Key_A, Qt::ControlModifier);
        QTRY_VERIFY(list->allSelected());
        view.pressKey(Qt::Key_Escape);
        QVERIFY(!list->selectMode());
        QTRY_VERIFY(!view.find(QStringLiteral("selectionActionBar"), true));
    }

    // The song menu's "Remove" asks about the song whose menu was opened, also when the list
    // read its rows again while the menu was open (its rows are made anew), and when a row now
    // holds another song.
    void removeAsksAboutTheMenusSongAfterARead_data()
    {
        QTest::addColumn<QStringList>("readAgain");   // the playlist's songs when it is read again
        QTest::newRow("the same rows") << QStringList{"s10", "s11", "s12"};
        QTest::newRow("another order") << QStringList{"s12", "s10", "s11"};
    }

    void removeAsksAboutTheMenusSongAfterARead()
    {
        QFETCH(QStringList, readAgain);
        const ServerScope scope = scopeOf(*musicServiceManager().currentMusicServer());
        const QString playlistKey = playlistKeyOf(scope, QStringLiteral("pl1"));
        const auto storePlaylist = [&](const QStringList& ids) {
            runTask(deleteSongListRelations(playlistKey));
            QList<SongListRelationRow> relations;
            for (const QString& id : ids)
                relations << SongListRelationRow{playlistKey, QStringLiteral("Road"),
                                                 rowKeyOf(scope.serverType, scope.serverId, scope.sectionId, id),
                                                 QStringLiteral("Song ") + id, relations.size(), QString::number(relations.size())};
            runTask(saveSongListRelations(relations));
        };
        storePlaylist({QStringLiteral("s10"), QStringLiteral("s11"), QStringLiteral("s12")});
        NetworkState::instance().onConnectivityChanged({ConnectivityType::ethernet});   // a removal asks only online
        const auto cleanUp = qScopeGuard([&] {
            runTask(deleteSongListRelations(playlistKey));
            NetworkState::instance().onConnectivityChanged({ConnectivityType::none});
        });

        QmlTestView view(QSize(1000, 700));
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral(
            "SongsRoutePage { anchors.fill: parent; pageInfo: ({type: 'song_list', pageTitle: 'Road', id: 'pl1'}) }"))));
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("songRow_2"), true); }));
        const QPointer<QQuickItem> opened = view.get(QStringLiteral("songRow_1"));
        QCOMPARE(opened->property("look").value<SongTileLook>().title, QStringLiteral("Song s11"));
        view.click(opened, Qt::RightButton);
        QQuickItem* remove = nullptr;
        QVERIFY(waitUntil([&] { return (remove = view.find(QStringLiteral("songMenuRemove"), true)); }));

        storePlaylist(readAgain);
        appEventBus().fire(SongListChangedEvent{});
        QVERIFY(waitUntil([&] { return !opened && view.find(QStringLiteral("songRow_2"), true); }));
        view.click(remove);
        QQuickItem* cancel = nullptr;
        QVERIFY(waitUntil([&] { return (cancel = view.find(QStringLiteral("cancelButton"), true)); }));
        QCOMPARE(view.get(QStringLiteral("confirmDialogMessage"))->property("text").toString(),
                 QStringLiteral("Are you sure you want to remove Song s11 from the playlist?"));
        view.click(cancel);
    }

    // The delete question opened with the mouse: the button Enter acts on shows its focus from
    // the start (Cancel, the safe answer), and Enter does what the ring shows: it keeps the
    // playlist, or, once Tab has moved the ring to Confirm, goes on with the delete.
    void theDeleteQuestionShowsWhatEnterDoes_data()
    {
        QTest::addColumn<bool>("tabToConfirm");
        QTest::newRow("Enter at once") << false;
        QTest::newRow("Tab, then Enter") << true;
    }
    void theDeleteQuestionShowsWhatEnterDoes()
    {
        QFETCH(bool, tabToConfirm);
        QmlTestView view(QSize(1000, 700));
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral(
            "SongsRoutePage { anchors.fill: parent; pageInfo: ({type: 'song_list', pageTitle: 'Road', id: 'pl1'}) }"))));
        KeyboardUser keys(view);
        QVERIFY(view.clickWhenShown(QStringLiteral("listMenuButton")));
        QVERIFY(view.clickWhenShown(QStringLiteral("listMenuItem_delete")));
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("confirmDialogMessage"), true); }));
        QCOMPARE(view.shownText(QStringLiteral("confirmDialogMessage")),
                 QStringLiteral("Are you sure you want to delete the playlist Road?"));
        QVERIFY2(keys.waitFocusNamed(QStringLiteral("cancelButton"), 10000), qPrintable(keys.failure(QStringLiteral("no default button"))));
        QString why;
        QVERIFY2(waitUntil([&] { return keys.focusSeen(&why); }, 3000), qPrintable(why));
        QVERIFY(view.get(QStringLiteral("cancelButton"))->property("focusShown").toBool());
        if (tabToConfirm) {
            keys.press(Qt::Key_Tab);
            QCOMPARE(keys.focusedName(), QStringLiteral("confirmButton"));
            QVERIFY2(waitUntil([&] { return keys.focusSeen(&why); }, 3000), qPrintable(why));
        }
        const ShownMessages shown;
        keys.press(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return !view.find(QStringLiteral("confirmDialog"), true); }));
        if (tabToConfirm) {
            // the delete went on (offline here: it is refused, and says so)
            QVERIFY(waitUntil([&] { return !shown.texts.isEmpty(); }));
        } else {
            processEvents(300);
            QCOMPARE(shown.texts, QStringList());
        }
    }

    // Pictures of the "More" menu of a playlist, the multi-select bar, the removal question and
    // an export's result, when VELORIN_PAGE_SHOTS names a folder.
    void menuAndBarPictures_data() { PageShots::addRows(); }
    void menuAndBarPictures()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        setAppLocale(QLocale(QString::fromLatin1(PageShots::rowLocale())));
        PageShots shots;
        QTemporaryDir dir;
        playlistFileEnvironment().pickSaveFile = [&dir](const QString&, const QString& proposed) { return dir.filePath(proposed); };
        {
            QmlTestView view(QSize(1000, 700));
            QVERIFY(view.load(QmlTestView::withAppLayers(pageWithBar(QStringLiteral("type: 'song_list', pageTitle: 'Road', id: 'pl1'")))));
            QTRY_VERIFY(view.find(QStringLiteral("playBar"), true));
            view.click(moreButton(view));
            QTRY_VERIFY(view.find(QStringLiteral("listMenuItem_delete"), true));
            QTest::qWait(300);
            QVERIFY(view.view().grabWindow().save(shots.path(QStringLiteral("songs_list_menu"))));
            const int before = ToastCenter::instance().notifications()->count();
            QVERIFY(view.clickWhenShown(QStringLiteral("listMenuItem_exportPlaylist")));
            QTRY_VERIFY_WITH_TIMEOUT(ToastCenter::instance().notifications()->count() > before, 10000);
            QTest::qWait(300);
            QVERIFY(view.view().grabWindow().save(shots.path(QStringLiteral("songs_export_result"))));
        }
        QmlTestView view(QSize(1000, 700));
        QVERIFY(view.load(QmlTestView::withAppLayers(pageWithBar(QStringLiteral("type: 'all_music', pageTitle: 'All Songs'")))));
        QTRY_VERIFY(view.find(QStringLiteral("songRow_3"), true));
        clickWith(view, view.get(QStringLiteral("songRow_1")), Qt::ControlModifier);
        clickWith(view, view.get(QStringLiteral("songRow_3")), Qt::ShiftModifier);
        QTRY_VERIFY(view.find(QStringLiteral("selectionActionBar"), true));
        QTest::qWait(300);
        QVERIFY(view.view().grabWindow().save(shots.path(QStringLiteral("songs_selection_bar"))));
        const QList<SongRow> two{titledSong(QStringLiteral("Night Drive")), titledSong(QStringLiteral("Dawn"))};
        PopupLayer::instance().show(QStringLiteral("ConfirmDialog"),
                                    {{QStringLiteral("message"), removeFromPlaylistQuestion(two)},
                                     {QStringLiteral("confirmColor"), QColor(0xe5, 0x39, 0x35)}}, true);
        QTRY_VERIFY(view.find(QStringLiteral("confirmButton"), true));
        QTest::qWait(400);
        QVERIFY(view.view().grabWindow().save(shots.path(QStringLiteral("songs_remove_question"))));
        PopupLayer::instance().hide();
        view.get(QStringLiteral("songsRoutePage"))->property("listController").value<SongListController*>()->toggleSelectMode(nullptr);
        setAppLocale(QLocale(QStringLiteral("en")));
        playlistFileEnvironment().pickSaveFile = PlaylistFileEnvironment::programDefaults().pickSaveFile;
    }

private:
    static SongRow titledSong(const QString& title)
    {
        SongRow row;
        row.title = title;
        return row;
    }
    static QQuickItem* moreButton(const QmlTestView& view)
    {
        QQuickItem* more = nullptr;
        for (QQuickItem* child : view.get(QStringLiteral("commandBar"))->childItems())
            if (child->inherits("QQuickAbstractButton"))
                more = child;
        return more;
    }
    static void clickWith(QmlTestView& view, const QQuickItem* item, Qt::KeyboardModifiers modifiers)
    {
        QTest::mouseClick(&view.view(), Qt::LeftButton, modifiers, QmlTestView::sceneRect(item).center().toPoint());
    }
    // The page over the bar slot, as the window stacks them.
    static QString pageWithBar(const QString& pageInfo)
    {
        return QStringLiteral("SongsRoutePage { anchors { left: parent.left; right: parent.right; top: parent.top; bottom: bar.top } "
                              "pageInfo: ({%1}) }\n"
                              "Loader { id: bar; anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 64; "
                              "sourceComponent: SelectionBarSlot.bar }").arg(pageInfo);
    }

    DatabaseFixture m_db;
    QueueSettings m_settings;
    std::unique_ptr<MusicServiceConfig> m_config;
    PlayQueueController* m_controller = nullptr;
};

QTEST_MAIN(TestSongsRoutePage)
#include "tst_songs_route_page.moc"
