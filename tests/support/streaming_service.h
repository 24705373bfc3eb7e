#pragma once

#include "support/stub_music_service.h"

namespace velorin::test {

// A Subsonic-like client whose stream URL points at its server's current host and carries
// credentials in the query, as a real kind's does; a song's details and lyrics it asks of that
// host too (and answers none), so a test sees which server was asked.
class StreamingService : public StubMusicService {
public:
    using StubMusicService::StubMusicService;
    QString streamUrl(const QString& songId, AudioFormat, const std::optional<QString>&, AudioQuality) override;
    QCoro::Task<std::optional<Song>> getSong(QString songId) override;
    QCoro::Task<QList<LyricsInfo>> getLyrics(LyricsQuery query) override;

private:
    QCoro::Task<> ask(const QString& method, const QString& songId);
};

} // namespace velorin::test
