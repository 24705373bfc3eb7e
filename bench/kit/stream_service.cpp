/*
 * Sets up what a download benchmark runs against: a fake server on its own thread and a client
 * whose stream addresses lead to it. The client asks for the base through a callback, so a changed
 * base holds from the next stream on.
 */
#include "kit/stream_service.h"

#include "settings/global_settings.h"

#include <QDir>

namespace velorin::bench {

StreamService::StreamService(ServerConfig& config, HttpClient* http, std::function<QString()> base)
    : StubMusicService(MusicServerType::subsonic, config, http), m_base(std::move(base))
{
}

QString StreamService::streamUrl(const QString& id, AudioFormat, const std::optional<QString>&, AudioQuality)
{
    return m_base() + QStringLiteral("/rest/stream?id=") + id;
}

// The home thread is noted here because the move below changes what server.thread() returns.
ServerThread::ServerThread(test::FakeHttpServer& server) : m_server(server), m_home(server.thread())
{
    m_server.moveToThread(&m_thread);
    m_thread.start();
}

ServerThread::~ServerThread()
{
    QThread* home = m_home;
    // An object can be moved only from the thread it lives on, so the move back runs there, while
    // that thread's event loop still turns; quit() must come after it.
    QMetaObject::invokeMethod(
        &m_server,
        [this, home] {
            m_server.dropConnections();
            m_server.moveToThread(home);
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void ServerThread::run(const std::function<void()>& work)
{
    // Calling this from the server's own thread would deadlock.
    QMetaObject::invokeMethod(&m_server, work, Qt::BlockingQueuedConnection);
}

namespace {

test::FakeHttpServer& routed(test::FakeHttpServer& server, const test::FakeReply& stream)
{
    server.route("*", QStringLiteral("/rest/stream"), stream);
    return server;
}

} // namespace

// The members' order matters: the route is set and the address read while the server is still on
// this thread, before serverThread moves it.
DownloadRig::DownloadRig(const test::FakeReply& stream)
    : base(routed(server, stream).baseUrl()),
      serverThread(server),
      current([this](ServerConfig& config, HttpClient* http) {
          return std::make_shared<StreamService>(config, http, [this] { return base; });
      })
{
    GlobalSettings::instance().transform.lastDownloadPath = QDir(db.folder.root()).filePath(QStringLiteral("music"));
    manager.environment().networkUsable = [] { return false; };
}

} // namespace velorin::bench
