// A playlist exported from its page and imported into another from that one's page, in the
// program's window against a real supysonic whose two albums share their titles: the import
// takes the exported album's songs, which the file names by their paths.
#include "app_startup/startup_fixture.h"
#include "app_startup_e2e/supysonic_session.h"
#include "integration_supysonic/supysonic_server.h"

#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "components/toast/toast_center.h"
#include "database/schema.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "support/file_dialog_answer.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/server_playlists.h"
#include "support/sidebar_playlist.h"

#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;

namespace {

// The same titles on two albums of one artist; two of them read back cut (a dash, a comma).
const QStringList kTitles{QStringLiteral("Tide"),    QStringLiteral("Gulls"),  QStringLiteral("Lantern"),
                          QStringLiteral("Fog"),     QStringLiteral("Pier"),   QStringLiteral("Buoy"),
                          QStringLiteral("Ropes"),   QStringLiteral("Anchor"), QStringLiteral("Keel - Reprise"),
                          QStringLiteral("North, South")};

QList<test::SupysonicServer::Track> twoAlbums()
{
    QList<test::SupysonicServer::Track> tracks;
    for (const QString& album : {QStringLiteral("Midnight Ferry"), QStringLiteral("Harbor Lights")})
        for (int i = 0; i < kTitles.size(); ++i) {
            test::SupysonicServer::Track track;
            track.file = QStringLiteral("Ann/%1/%2.mp3").arg(album).arg(i + 1, 2, 10, QLatin1Char('0'));
            track.title = kTitles.at(i);
            track.artist = QStringLiteral("Ann");
            track.album = album;
            track.track = i + 1;
            tracks.append(track);
        }
    return tracks;
}

// The item ids of an album's stored songs, in track order.
QStringList albumSongIds(const QString& album)
{
    const QList<QVariantMap> rows = test::runTask(appDatabase()->rawQuery(
        QStringLiteral("SELECT item_id FROM song WHERE album = ? ORDER BY track"), {album}));
    QStringList ids;
    for (const QVariantMap& row : rows)
        ids << row.value(QStringLiteral("item_id")).toString();
    return ids;
}

} // namespace

class TestM3uRoundTrip : public QObject {
    Q_OBJECT

    std::unique_ptr<test::QmlTestView> m_view;

    test::QmlTestView& view() { return *m_view; }
    // Opens the playlist's page from the sidebar; true once its rows are there. The sidebar
    // builds its rows anew at every change of its state (a route, the connection), so a click
    // may meet a row on its way out: its entry's action is taken, as a click takes it.
    bool openPlaylist(const QString& name, int rows)
    {
        std::optional<int> position;
        if (!test::waitUntil([&] { return (position = test::sidebarPlaylistPosition(name)).has_value(); }, 20000))
            return false;
        ShellContext::instance().sidebar().activate(*position);
        const bool shown = test::waitUntil([&] {
            const QQuickItem* page = view().find(QStringLiteral("songsRoutePage"), true);
            const auto* model = page ? page->property("rows").value<QAbstractItemModel*>() : nullptr;
            return model && page->property("pageInfo").toMap().value(QStringLiteral("pageTitle")) == name
                && model->rowCount() == rows;
        }, 20000);
        if (!shown) {
            const QQuickItem* page = view().find(QStringLiteral("songsRoutePage"), true);
            const auto* model = page ? page->property("rows").value<QAbstractItemModel*>() : nullptr;
            qWarning("page %s: %s, %d rows", qPrintable(AppRouter::instance().top().page),
                     page ? qPrintable(page->property("pageInfo").toMap().value(QStringLiteral("pageTitle")).toString()) : "none",
                     model ? model->rowCount() : -1);
        }
        return shown;
    }
    // Chooses a "More" menu entry of the song-list page, answering the file dialog it opens with `file`.
    bool chooseWithFile(const QString& key, const QString& file)
    {
        test::FileDialogAnswer answer([file](QFileDialog&) { return file; });
        return view().clickWhenShown(QStringLiteral("listMenuButton")) && view().clickWhenShown(QStringLiteral("listMenuItem_") + key)
            && test::waitUntil([&] { return answer.answered(); }, 20000);
    }
    static QStringList notifications()
    {
        QStringList texts;
        NotificationList* list = ToastCenter::instance().notifications();
        for (int row = 0; row < list->count(); ++row)
            texts << list->data(list->index(row), NotificationList::MessageRole).toString();
        return texts;
    }

private slots:
    void exportedAlbumComesBackAsItself()
    {
        test::SupysonicServer supysonic;
        QVERIFY2(supysonic.start(twoAlbums(), "ann", "secret pass"), qPrintable(supysonic.error()));
        test::StartupFixture fixture;
        test::SupysonicSession session;
        QString error;
        QVERIFY2(session.start(supysonic, fixture, &error), qPrintable(error + QLatin1Char('\n') + fixture.log.dump()));
        const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
        QVERIFY(server);
        const QStringList harbor = albumSongIds(QStringLiteral("Harbor Lights"));
        QCOMPARE(harbor.size(), kTitles.size());
        QCOMPARE(albumSongIds(QStringLiteral("Midnight Ferry")).size(), kTitles.size());
        QVERIFY(session.makePlaylist(QStringLiteral("Harbor"), harbor));
        const std::optional<QString> backId = session.makePlaylist(QStringLiteral("Back"));
        QVERIFY(backId);

        m_view = std::make_unique<test::QmlTestView>(QSize(1000, 600));
        QVERIFY(view().load(test::QmlTestView::withAppLayers(QStringLiteral("MainWindowShell { anchors.fill: parent }"))));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Harbor.m3u8"));

        QVERIFY(openPlaylist(QStringLiteral("Harbor"), kTitles.size()));
        QVERIFY(chooseWithFile(QStringLiteral("exportPlaylist"), file));
        QVERIFY2(test::waitUntil([&] { return notifications().contains(QStringLiteral("Export Success")); }, 20000),
                 qPrintable(notifications().join(u'|')));

        QVERIFY(openPlaylist(QStringLiteral("Back"), 0));
        QVERIFY(chooseWithFile(QStringLiteral("importPlaylist"), file));
        // the page shows the songs it took
        QVERIFY2(test::waitUntil([&] {
            const QQuickItem* page = view().find(QStringLiteral("songsRoutePage"), true);
            const auto* model = page ? page->property("rows").value<QAbstractItemModel*>() : nullptr;
            return model && model->rowCount() == kTitles.size();
        }, 30000), qPrintable(notifications().join(u'|') + QLatin1Char('\n') + fixture.log.dump().right(3000)));
        QVERIFY(notifications().contains(QStringLiteral("Import Success")));
        // every entry matched: nothing was skipped
        QVERIFY2(notifications().filter(QStringLiteral("skipped")).isEmpty(), qPrintable(notifications().join(u'|')));
        QCOMPARE(test::playlistSongIds(server, *backId), harbor);
        m_view.reset();
    }
};

QTEST_MAIN(TestM3uRoundTrip)
#include "tst_m3u_round_trip.moc"
