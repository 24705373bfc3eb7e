/*
 * Stands in for a server search whose replies the test lets out by hand. The callable from call()
 * notes the keyword, then parks its coroutine at that keyword's gate until answer() opens it.
 * Searches of one keyword share a gate.
 */
#include "support/held_searches.h"

#include "support/database_fixture.h"
#include "support/run_task.h"

#include <stdexcept>

namespace velorin::test {

KeywordSearch::SearchCall HeldSearches::call()
{
    // The coroutine reaches `this` through the closure, so the callable and this object must both
    // outlive a held search.
    return [this](std::shared_ptr<MusicService>, QString keyword) -> QCoro::Task<LibrarySearchResult> {
        asked << keyword;
        std::shared_ptr<AnswerGate>& slot = m_gates[keyword];
        if (!slot)
            slot = std::make_shared<AnswerGate>();
        // `slot` refers into the hash, which a search for another keyword may rehash; the copy
        // holds the gate itself across the wait.
        const std::shared_ptr<AnswerGate> gate = slot;
        gate->holding = true;
        co_await gate->pass();
        // `failing`, `empty` and the lists are read only after the gate opens, so a test may
        // change them while a search is held.
        if (failing.contains(keyword))
            throw std::runtime_error("search failed");
        LibrarySearchResult result;
        if (empty.contains(keyword))
            co_return result;
        Song song = fixtureSong(keyword);
        song.title = keyword;
        result.songs << SongRow::fromServer(song);
        for (const auto& [id, year] : albums) {
            Album album;
            album.serverType = QStringLiteral("subsonic");
            album.serverId = QStringLiteral("S1");
            album.sectionId = QStringLiteral("default");
            album.id = id;
            album.title = QStringLiteral("Album ") + id;
            album.artists = {QStringLiteral("A"), QStringLiteral("B")};
            album.year = year;
            result.albums << AlbumRow::fromServer(album);
        }
        for (const QString& name : artists) {
            Artist artist;
            artist.serverType = QStringLiteral("subsonic");
            artist.serverId = QStringLiteral("S1");
            artist.sectionId = QStringLiteral("default");
            artist.itemId = QStringLiteral("ar-") + name;
            artist.name = name;
            result.artists << ArtistRow::fromServer(artist);
        }
        co_return result;
    };
}

void HeldSearches::answer(const QString& keyword)
{
    // A keyword never searched gives a null gate, and then only the events run.
    if (const std::shared_ptr<AnswerGate> gate = m_gates.value(keyword))
        gate->open();
    processEvents(20);
}

} // namespace velorin::test
