/*
 * Wraps songs already in hand into list rows and gives the list controller a page loader that
 * answers from those rows alone.
 */
#include "pages/lists/whole_list.h"

#include "base/app_events.h"

#include <QRandomGenerator>

#include <algorithm>

namespace velorin {

SongListController* wholeListController(const QList<SongRow>& songs, const PageInfo& info, PlayMode mode,
                                        QObject* parent)
{
    QList<SongListItem> rows;
    rows.reserve(songs.size());
    for (const SongRow& song : songs)
        rows << SongListItem(song);
    // The lambda keeps its own copy of the rows, so later reads do not depend on the caller's
    // list.
    SongPageFetcher wholeList = [rows](SongPageRequest request) -> QCoro::Task<std::optional<SongPage>> {
        SongPage page;
        page.result.items = rows;
        // Shuffling touches the page's copy only, so a later request without random still gets the
        // given order.
        if (request.random)
            std::shuffle(page.result.items.begin(), page.result.items.end(), *QRandomGenerator::global());
        page.result.total = rows.size();
        page.result.page = 1;
        page.result.pageSize = int(rows.size());
        co_return page;
    };
    return new SongListController(info, mode, rows, std::move(wholeList), appEventBus(), parent);
}

} // namespace velorin
