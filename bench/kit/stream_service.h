#pragma once

#include "player/downloads/download_manager.h"
#include "support/current_server_fixture.h"
#include "support/database_fixture.h"
#include "support/fake_http_server.h"
#include "support/stub_music_service.h"

#include <QThread>

#include <functional>

namespace velorin::bench {

// A Subsonic client whose streams are "<base>/rest/stream?id=<id>" and nothing else; the base
// is read for each stream.
class StreamService : public test::StubMusicService {
public:
    StreamService(ServerConfig& config, HttpClient* http, std::function<QString()> base);
    QString streamUrl(const QString& id, AudioFormat, const std::optional<QString>&, AudioQuality) override;

private:
    std::function<QString()> m_base;
};

// Runs a fake server on a thread of its own while it lives, as a real server runs beside the
// program; the server comes back to the thread that made it before this ends.
class ServerThread {
public:
    explicit ServerThread(test::FakeHttpServer& server);
    ~ServerThread();
    // Runs `work` on the server's thread and returns once it is done: what the server's answers
    // read is changed there, between two requests.
    void run(const std::function<void()>& work);
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

private:
    test::FakeHttpServer& m_server;
    QThread* m_home;
    QThread m_thread;
};

// What the download benchmarks stand on: a fake server answering every stream with `stream`
// on its own thread, a fresh database, a current server whose streams it serves, the download
// folder in the temporary profile and a queue that does not start until the network is usable.
struct DownloadRig {
    explicit DownloadRig(const test::FakeReply& stream);

    test::FakeHttpServer server;
    // Where the streams come from: the fake server, until a benchmark points it elsewhere.
    QString base;
    ServerThread serverThread;
    test::DatabaseFixture db;
    test::CurrentServerFixture current;
    DownloadManager manager;
};

} // namespace velorin::bench
