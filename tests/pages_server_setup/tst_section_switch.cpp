// "Current Section" on the page of the library in use, chosen as a user chooses it, on a
// Jellyfin server with two music libraries: Home and the playlists show the chosen one, read
// from its copy, or in direct mode asked of the server. Home and the playlists are the
// program's own models, reloaded by the program's own session watcher.
#include "setup_page_fixture.h"

#include "app/startup/program_start.h"
#include "app/startup/server_session_watcher.h"
#include "components/popup/popup_layer_controller.h"
#include "fakes/jellyfin/media_browser_fake.h"
#include "pages/home/home_model.h"
#include "server/music_service_manager.h"
#include "server/signin/sign_in.h"
#include "server/signin/sign_in_model.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kFirst = QStringLiteral("lib-music");
const QString kSecond = QStringLiteral("lib-more");

// The names the rows show, sorted.
template <class Row, class Name>
QStringList namesOf(const QList<Row>& rows, Name name)
{
    QStringList names;
    for (const Row& row : rows)
        names << name(row);
    names.sort();
    return names;
}

QStringList albumNames(const HomeModel& home)
{
    return namesOf(home.recentAlbums(), [](const AlbumRow& album) { return album.title; });
}
QStringList playlistNames(const PlaylistsModel& playlists)
{
    return namesOf(playlists.playlists(), [](const SongListRow& row) { return row.name; });
}

} // namespace

class TestSectionSwitch : public QObject {
    Q_OBJECT

private slots:
    void homeAndThePlaylistsFollowTheSection_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::newRow("from the copy") << false;
        QTest::newRow("direct mode") << true;
    }
    void homeAndThePlaylistsFollowTheSection()
    {
        QFETCH(bool, direct);
        // tall enough for every row of the page
        SetupPageFixture f("en", {1000, 1200});
        // the return-home question stays in the app-wide layer otherwise
        auto closeLayer = qScopeGuard([] {
            PopupLayer::instance().hide();
            waitUntil([] { return !PopupLayer::instance().isVisible(); });
        });
        MediaBrowserFake fake(false);
        fake.identity.version = f.config->clientVersion;
        fake.views = QJsonArray{QJsonObject{{"Id", kFirst}, {"Name", "Music"}, {"CollectionType", "music"}},
                                QJsonObject{{"Id", kSecond}, {"Name", "More Music"}, {"CollectionType", "music"}}};
        fake.generateLibrary(6, 3, 2, 2);
        SignInModel model;
        model.serverType = MusicServerType::jellyfin;
        SignInArgs args;
        args.address = fake.baseUrl();
        args.username = fake.username;
        args.password = fake.password;
        runTask(signIn(model, args));
        QCOMPARE(model.loginState(), LoginState::success);
        std::shared_ptr<ServerConfig> server = model.server;
        // each library copied (the first copy takes the first one), the second one's items named apart
        runTask(syncLibrary(librarySyncService()), 60000);
        QCOMPARE(server->selectedSectionKey, std::optional<QString>(kFirst));
        fake.namePrefix = QStringLiteral("More ");
        server->selectedSectionKey = kSecond;
        runTask(syncLibrary(librarySyncService()), 60000);
        server->selectedSectionKey = kFirst;
        server->directMode = direct;
        // in direct mode the server answers for the first library until the user picks the other
        fake.namePrefix.clear();

        // the program's home and playlists models, and its session watcher
        installHomeModel();
        AppModels::Sources sources = AppModels::programSources();
        sources.player = &f.player;
        f.shell.reset();
        f.shell = std::make_unique<ShellContext>(f.router, std::make_unique<AppModels>(sources), SidebarController::Hooks{},
                                                 ShellShortcuts::Hooks{}, appEventBus());
        ShellContext::setInstance(f.shell.get());
        QVERIFY(f.view.load(QmlTestView::withAppLayers(QStringLiteral("LibraryDetailPage { anchors.fill: parent }"))));
        // (the route hands the page its server as "id")
        f.view.get(QStringLiteral("libraryDetailPage"))->setProperty("id", server->id());
        ServerSessionWatcher watcher(programSessionHooks(*f.view.view().engine(), f.view.view()));
        auto* home = qobject_cast<HomeModel*>(f.shell->models().home());
        QVERIFY(home);
        PlaylistsModel& playlists = f.shell->models().playlists();
        runTask(playlists.reloadPlaylists());
        const QStringList firstAlbums{"Album 1", "Album 2", "Album 3"};
        const QStringList firstPlaylists{"Playlist 1", "Playlist 2"};
        QVERIFY2(waitUntil([&] { return albumNames(*home) == firstAlbums; }, 20000), qPrintable(albumNames(*home).join(", ")));
        QCOMPARE(playlistNames(playlists), firstPlaylists);

        if (direct)
            fake.namePrefix = QStringLiteral("More ");
        const int asked = fake.http().requestCount();
        f.click(QStringLiteral("sectionTile"));
        QVERIFY(f.view.clickWhenShown(QStringLiteral("sectionMenuItem_1")));
        const QStringList secondAlbums{"More Album 1", "More Album 2", "More Album 3"};
        const QStringList secondPlaylists{"More Playlist 1", "More Playlist 2"};
        QVERIFY2(waitUntil([&] { return albumNames(*home) == secondAlbums && playlistNames(playlists) == secondPlaylists; }, 20000),
                 qPrintable(albumNames(*home).join(", ") + " | " + playlistNames(playlists).join(", ")));
        QCOMPARE(server->selectedSectionKey, std::optional<QString>(kSecond));
        if (direct) {
            // Home's albums were asked of the other library (the page's counts, one item each,
            // may still be on their way from its opening)
            QStringList parents;
            const QList<RecordedRequest> requests = fake.http().requests().mid(asked);
            for (const RecordedRequest& request : requests)
                if (request.query(QStringLiteral("IncludeItemTypes")) == QLatin1String("MusicAlbum")
                    && request.query(QStringLiteral("Limit")) != QLatin1String("1"))
                    parents << request.query(QStringLiteral("ParentId"));
            QVERIFY(!parents.isEmpty());
            QCOMPARE(parents, QStringList(parents.size(), kSecond));
        }
        // the section had its copy: nothing is copied again
        QVERIFY(!librarySyncService().syncId);
        QVERIFY2(fake.problems().isEmpty(), qPrintable(fake.problems().join('\n')));
    }
};

QTEST_MAIN(TestSectionSwitch)
#include "tst_section_switch.moc"
