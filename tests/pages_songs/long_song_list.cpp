/*
 * Fills a fresh database with generated songs, starts a stub server and drives the real window
 * shell until its song list spans them all. open() must succeed before view() or list() are used,
 * and close() takes the parts down in the reverse order.
 */
#include "long_song_list.h"

#include "app/router/app_router.h"
#include "database/song_store.h"
#include "pages/lists/song_list_source.h"
#include "server/data/list_indexes.h"
#include "settings/global_settings.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QtTest>

namespace velorin::test {

bool LongSongList::open(int songs, const std::function<void(Song&, int)>& name)
{
    m_database = std::make_unique<DatabaseFixture>();
    GlobalSettings::instance().reset();
    QList<SongRow> rows;
    rows.reserve(songs);
    for (int i = 0; i < songs; ++i) {
        Song song = fixtureSong(QStringLiteral("s%1").arg(i));
        // Creation times one second apart leave no ties in the newest-first order: of 100000
        // songs, s99999 is row 0.
        song.createTime = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        if (name)
            name(song, i);
        rows << SongRow::fromServer(song);
    }
    // Songs are stored before the indexes and statistics are made, and all of it before the window
    // reads the list.
    runTask(saveSongs(rows), 300000);
    runTask(ensureSongListIndexes(), 300000);
    runTask(refreshListStatistics(), 60000);

    m_server = std::make_unique<CurrentServerFixture>(makeStubSubsonic);

    // the window as the program builds it, the all-songs list opened from the sidebar
    m_view = std::make_unique<QmlTestView>(QSize(1000, 600));
    if (!m_view->load(QmlTestView::withAppLayers(QStringLiteral("MainWindowShell { anchors.fill: parent }"))))
        return false;
    m_view->click(m_view->get(QStringLiteral("sidebarEntry_1")));
    // Page and row are awaited separately, as rows may arrive after the page.
    if (!waitUntil([] { return AppRouter::instance().top().page == QLatin1String("SongsRoutePage"); }, 10000)
        || !waitUntil([&] { return m_view->find(QStringLiteral("songRow_3"), true) != nullptr; }, 60000)) {
        QTest::qFail("the songs page did not show its rows", __FILE__, __LINE__);
        return false;
    }
    m_list = m_view->get(QStringLiteral("songList"));
    auto* source = m_view->get(QStringLiteral("songsRoutePage"))->property("rows").value<SongListSource*>();
    // the list's extent is its total
    if (!source || !waitUntil([&] { return source->count() == songs; }, 30000)) {
        QTest::qFail("the list did not span the library", __FILE__, __LINE__);
        return false;
    }
    return true;
}

void LongSongList::close()
{
    // After this, view() has nothing to return.
    m_view.reset();
    m_server.reset();
    m_database.reset();
}

} // namespace velorin::test
