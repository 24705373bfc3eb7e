/*
 * Serves pages of made-up folders and songs to code that loads lists asynchronously. A request
 * goes from the fetcher through answer() to answerRequest(), which records it, may wait on a gate,
 * and then throws, calls `answerFor` or slices the list. The gates let a test decide when and in
 * which order overlapping loads finish.
 */
#include "support/fake_song_pages.h"

#include <QCoro/QCoroSignal>
#include <QCoreApplication>
#include <QPointer>

#include <stdexcept>

namespace velorin::test {

FakeSongPages::FakeSongPages(int count, QObject* parent) : QObject(parent), songCount(count) {}

SongRow FakeSongPages::song(int i)
{
    Song s;
    s.serverType = QStringLiteral("subsonic");
    s.serverId = QStringLiteral("S1");
    s.sectionId = QStringLiteral("default");
    s.id = QStringLiteral("s%1").arg(i);
    s.title = QStringLiteral("Song %1").arg(i);
    s.album = QStringLiteral("Album");
    s.artists = {QStringLiteral("A")};
    s.duration = 200;
    SongRow row(s);
    row.local = LocalSongRow{row.rowKey};
    return row;
}

std::optional<SongPage> FakeSongPages::slice(const SongPageRequest& request) const
{
    QList<SongListItem> all;
    for (int i = 0; i < folderCount; ++i) {
        FolderRow folder;
        folder.id = QStringLiteral("f%1").arg(i);
        folder.folderName = QStringLiteral("Folder %1").arg(i);
        all << folder;
    }
    // Holds the numbers of the matching songs, not their rows. The keyword is compared
    // case-sensitively with the title, and folders are listed whatever it is.
    QList<int> ids;
    for (int i = 0; i < songCount; ++i)
        if (request.keyword.isEmpty() || song(i).title.contains(request.keyword))
            ids << i;
    SongPage page;
    const qint64 total = all.size() + ids.size();
    // Pages count from 1, and a page size of zero or less means everything. With 2 folders, 5
    // songs and page 2 of size 3, the total is 7 and rows 3 to 5 are taken, which are songs 1 to
    // 3. A page past the end has no items but still reports the total.
    const int first = request.pageSize > 0 ? (request.page - 1) * request.pageSize : 0;
    const int end = request.pageSize > 0 ? std::min<qint64>(total, first + request.pageSize) : total;
    for (int r = first; r < end; ++r)
        page.result.items << (r < all.size() ? all[r] : SongListItem(song(ids[r - int(all.size())])));
    page.result.total = total;
    page.result.page = request.page;
    page.result.pageSize = request.pageSize;
    return page;
}

namespace {

// A coroutine with its state in parameters: a lambda's captures die when the lambda does.
QCoro::Task<std::optional<SongPage>> answer(QPointer<FakeSongPages> self, SongPageRequest request)
{
    if (!self)
        co_return std::nullopt;
    co_return co_await self->answerRequest(std::move(request));
}

} // namespace

QCoro::Task<std::optional<SongPage>> FakeSongPages::answerRequest(SongPageRequest request)
{
    // The object may be destroyed while the coroutine waits, so this guard is checked before any
    // member is touched again.
    QPointer<FakeSongPages> self(this);
    requests << request;
    if (holdAnswers) {
        // The gate has no parent, so it does not die with this object; the resumed coroutine
        // deletes it.
        auto* gate = new HeldAnswer;
        m_gates << gate;
        co_await qCoro(gate, &HeldAnswer::released);
        gate->deleteLater();
        if (!self)
            co_return std::nullopt;
    }
    // Read after the wait, so among held loads the first one released takes the failure, not the
    // first one requested. The slice is likewise made from the counts at release time.
    if (failNext) {
        failNext = false;
        throw std::runtime_error("server went away");
    }
    co_return answerFor ? answerFor(request) : slice(request);
}

SongPageFetcher FakeSongPages::fetcher()
{
    QPointer<FakeSongPages> self(this);
    return [self](SongPageRequest request) { return answer(self, std::move(request)); };
}

void FakeSongPages::release(int i)
{
    // Taking a gate out shifts the later ones down: after release(0), the former request 1 is
    // number 0. The index must be below pendingCount().
    HeldAnswer* gate = m_gates.takeAt(i);
    emit gate->released();
    // The waiting load resumes in a queued call on the gate: run it now, so the test sees its effect.
    QCoreApplication::sendPostedEvents(gate, QEvent::MetaCall);
}

void FakeSongPages::releaseAll()
{
    while (!m_gates.isEmpty())
        release(0);
}

QStringList titlesOf(const QList<SongRow>& songs)
{
    QStringList out;
    for (const SongRow& s : songs)
        out << s.title;
    return out;
}

} // namespace velorin::test
