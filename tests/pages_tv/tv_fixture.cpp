/*
 * Sets up what a TV page or the whole TV shell needs in a test: a stub server, a home model fed
 * with generated albums and songs, and a shell context. The constructor changes state shared by
 * the process (locale, settings, TV mode, current shell context), and the destructor clears the
 * context, switches TV mode off and sets the locale to English. A load method has to run before
 * keys are sent or focusIn is asked, because it creates the view that they use.
 */
#include "tv_fixture.h"

#include "app/flags/app_flags.h"
#include "app/models/app_models.h"
#include "model/app_localizations.h"
#include "settings/global_settings.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QtTest>

namespace velorin::test {
namespace {

AlbumRow album(const QString& id)
{
    Album a;
    a.id = id;
    a.title = QStringLiteral("Album ") + id;
    a.artists = {QStringLiteral("Ann")};
    a.year = 2001;
    a.serverId = QStringLiteral("S1");
    return AlbumRow(a);
}

// Every text derives from the id but differs by field: "s3" gives "Song s3", "Disc s3", "al-s3"
// and the row id "row-s3". A mixed-up field is therefore visible in a test.
SongRow song(const QString& id)
{
    Song s;
    s.id = id;
    s.title = QStringLiteral("Song ") + id;
    s.album = QStringLiteral("Disc ") + id;
    s.albumId = QStringLiteral("al-") + id;
    s.artists = {QStringLiteral("Cy")};
    s.duration = 200;
    s.serverType = QStringLiteral("subsonic");
    s.serverId = QStringLiteral("S1");
    s.playCount = 1;
    s.lastPlayTime = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    return SongRow(s, QStringLiteral("row-") + id);
}

} // namespace

TvFixture::TvFixture(int albums, int songs, const char* locale)
    : router(true, bus)
    , server([](ServerConfig& config, HttpClient* http) {
        return std::make_shared<StubMusicService>(MusicServerType::subsonic, config, http);
    })
    , albumCount(albums)
    , songCount(songs)
{
    // Locale, settings and TV mode are set before the models and the shell are built, so these
    // start from the test's values.
    setAppLocale(QLocale(QString::fromLatin1(locale)));
    GlobalSettings::instance().reset();
    AppFlags::instance().setTvMode(true);
    HomeModel::Sources homeSources;
    std::shared_ptr<MusicService> client = server.client();
    homeSources.currentServer = [client] { return client; };
    // The count is read at each load, and all rows come back as page 1 whatever page size was
    // asked for. With albumCount 3 the rows are a0, a1 and a2.
    homeSources.albums = [this](std::shared_ptr<MusicService>, AlbumsOptions options) -> QCoro::Task<PagedResult<AlbumRow>> {
        QList<AlbumRow> rows;
        for (int i = 0; i < albumCount; ++i)
            rows << album(QStringLiteral("a%1").arg(i));
        co_return pageOf<AlbumRow>(rows, rows.size(), 1, options.pageSize);
    };
    homeSources.songs = [this](std::shared_ptr<MusicService>, int pageSize, SongsOptions) -> QCoro::Task<PagedResult<SongRow>> {
        QList<SongRow> rows;
        for (int i = 0; i < songCount; ++i)
            rows << song(QStringLiteral("s%1").arg(i));
        co_return pageOf<SongRow>(rows, rows.size(), 1, pageSize);
    };
    homeSources.recommended = [](std::shared_ptr<MusicService>, SortType, qint64, int count,
                                 QString) -> QCoro::Task<PagedResult<SongRow>> {
        co_return pageOf<SongRow>({}, 0, 1, count);
    };
    homeSources.clock = &clock;
    homeSources.bus = &bus;
    home = std::make_unique<HomeModel>(homeSources);

    AppModels::Sources sources;
    sources.player = &player;
    sources.bus = &bus;
    sources.hasServers = [] { return true; };
    sources.reloadPlaylists = []() -> QCoro::Task<QList<SongListRow>> { co_return QList<SongListRow>(); };
    SidebarController::Hooks sidebar;
    // Takes the first server, so the fixture's configuration has to hold at least one.
    sidebar.currentServer = [this] { return server.config->servers().front(); };
    shell = std::make_unique<ShellContext>(router, std::make_unique<AppModels>(sources), sidebar, ShellShortcuts::Hooks{}, bus);
    // Only a raw pointer is registered; the fixture keeps ownership and clears the pointer when it
    // is destroyed.
    ShellContext::setInstance(shell.get());
}

TvFixture::~TvFixture()
{
    // The view goes first, because its QML items use the home model and the shell context.
    view.reset();
    ShellContext::setInstance(nullptr);
    AppFlags::instance().setTvMode(false);
    setAppLocale(QLocale(QStringLiteral("en")));
}

bool TvFixture::loadShell(QSize size)
{
    view = std::make_unique<QmlTestView>(size);
    return view->load(QmlTestView::withAppLayers(QStringLiteral("TvShell { anchors.fill: parent; homeModel: testHome }"),
                                                 QStringLiteral("property QtObject testHome")),
                      {{QStringLiteral("testHome"), QVariant::fromValue(static_cast<QObject*>(home.get()))}});
}

bool TvFixture::loadHome(QSize size)
{
    view = std::make_unique<QmlTestView>(size);
    // Keys that the page reports through edgeKey are gathered in edgeKeys on the object named
    // "page". concat builds a new array, so the assignment notifies bindings, which changing the
    // array in place would not do.
    return view->load(QmlTestView::withAppLayers(
                          QStringLiteral("TvHomePage { objectName: \"page\"; anchors.fill: parent; focus: true; model: testHome;"
                                         " property var edgeKeys: []; onEdgeKey: (key) => edgeKeys = edgeKeys.concat([key]) }"),
                          QStringLiteral("property QtObject testHome")),
                      {{QStringLiteral("testHome"), QVariant::fromValue(static_cast<QObject*>(home.get()))}});
}

QString TvFixture::focused() const
{
    QQuickItem* item = view ? view->view().activeFocusItem() : nullptr;
    return item ? item->objectName() : QString();
}

bool TvFixture::focusIn(const QString& objectName) const
{
    // If no item has that name the target is null, and the walk up from the focused item ends in
    // false.
    QQuickItem* target = view->find(objectName);
    for (QQuickItem* p = view->view().activeFocusItem(); p; p = p->parentItem()) {
        if (p == target)
            return true;
    }
    return false;
}

void TvFixture::key(Qt::Key key)
{
    // Events are processed after the click, so focus changes queued by the key are done before a
    // test looks.
    QTest::keyClick(&view->view(), key);
    QCoreApplication::processEvents();
}

bool TvFixture::settled() const
{
    // Both parts are needed: nothing is still loading, and the random albums have arrived in full.
    // With an albumCount of 0 the second part cannot show whether a load has taken place.
    return home->loadingCount() == 0 && home->randomAlbums().size() == albumCount;
}

} // namespace velorin::test
