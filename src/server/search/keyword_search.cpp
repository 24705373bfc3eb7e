#include "server/search/keyword_search.h"

#include "server/data/search_data.h"
#include "server/music_service_manager.h"
#include "settings/global_settings.h"

#include <QPointer>

#include <utility>

namespace velorin {

KeywordSearch::KeywordSearch(CurrentServer currentServer, SearchCall searchCall, QObject* parent)
    : QObject(parent)
    , m_currentServer(std::move(currentServer))
    , m_search(std::move(searchCall))
{
    if (!m_currentServer)
        m_currentServer = [] { return musicServiceManager().currentMusicServer(); };
    if (!m_search)
        m_search = [](std::shared_ptr<MusicService> server, QString keyword) { return search(std::move(server), std::move(keyword)); };
}

QList<SongRow> KeywordSearch::takeSongs()
{
    return m_result ? std::exchange(m_result->songs, {}) : QList<SongRow>();
}

QCoro::Task<> KeywordSearch::runSearch(QString keyword)
{
    if (keyword.isEmpty()) {
        m_hasSearched = false;
        m_isSearching = false;
        emit changed();
        co_return;
    }
    if (keyword == m_lastKeyword)
        co_return;
    std::shared_ptr<MusicService> server = m_currentServer();
    if (!server)
        co_return;
    m_lastKeyword = keyword;
    // The run's number, not its keyword, tells whether it is still the last: the same keyword
    // may be typed again while its first run waits.
    const quint64 run = ++m_runs;
    m_isSearching = true;
    m_hasSearched = false;
    m_result.reset();
    emit started();
    emit changed();

    QPointer<KeywordSearch> self(this);
    std::optional<LibrarySearchResult> reply;
    std::exception_ptr failure;
    try {
        reply = co_await m_search(std::move(server), keyword);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return; // the page closed while the run waited
    // Only the current run's reply ends the busy state, whatever it brought: a stale one
    // never shows "No Data" while the current run still waits.
    if (run == m_runs) {
        m_isSearching = false;
        m_hasSearched = true;
        if (reply && !reply->isEmpty()) {
            m_result = std::move(*reply);
            emit resultApplied();
        }
        emit changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void addSearchHistory(const QString& keyword)
{
    GlobalSettings& settings = GlobalSettings::instance();
    settings.library.value().addSearchKeyword(keyword);
    settings.saveLibrarySettings();
    emit settings.library.changed();
}

} // namespace velorin
