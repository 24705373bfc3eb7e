#pragma once

#include "server/data/library_search_result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

class MusicService;

// The search state of a search page (the desktop page and the TV pane alike) and its runs.
// Several runs may wait at once; only the reply of the last started run ends the busy state
// and becomes the result, also when its search failed.
class KeywordSearch : public QObject {
    Q_OBJECT
public:
    using CurrentServer = std::function<std::shared_ptr<MusicService>()>;
    using SearchCall = std::function<QCoro::Task<LibrarySearchResult>(std::shared_ptr<MusicService>, QString)>;

    // Empty functions: the current server of the manager, and the data operation `search`.
    explicit KeywordSearch(CurrentServer currentServer = {}, SearchCall searchCall = {}, QObject* parent = nullptr);

    // One run for `keyword` as typed (untrimmed); returns once its reply has been handled. A
    // failure of the search is passed on after the state has been settled.
    // An empty keyword only ends the busy state; the keyword of the last started run, or no
    // current server, starts nothing.
    QCoro::Task<> runSearch(QString keyword);

    QString lastKeyword() const { return m_lastKeyword; }
    bool isSearching() const { return m_isSearching; }
    bool hasSearched() const { return m_hasSearched; }
    // The result the page shows; none while a run waits, or after a reply with nothing in it.
    const std::optional<LibrarySearchResult>& result() const { return m_result; }
    // The result's songs, handed over to the page's list, which reads them again by page: the
    // result keeps only its albums and artists.
    QList<SongRow> takeSongs();

signals:
    // The state changed; the page redraws.
    void changed();
    // A run started and cleared the result (the page clears what it derived from it).
    void started();
    // The current, non-empty reply became the result: the page hands its songs to its song
    // list, whose id becomes lastKeyword, and gives each artist an empty picture slot.
    void resultApplied();

private:
    CurrentServer m_currentServer;
    SearchCall m_search;
    QString m_lastKeyword;
    quint64 m_runs = 0;
    bool m_isSearching = false;
    bool m_hasSearched = false;
    std::optional<LibrarySearchResult> m_result;
};

// Puts `keyword` first in the search history (at most 10, no duplicates) and saves
// "library_settings".
void addSearchHistory(const QString& keyword);

} // namespace velorin
