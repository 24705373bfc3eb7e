#pragma once

#include "server/errors/relogin_interceptor.h"
#include "server/http/http_client.h"
#include "server/music_service.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace velorin {

class MusicServiceConfig;

// Makes the client of one server kind. The kind clients register theirs (registerMusicServiceFactory).
using MusicServiceFactory = std::function<std::shared_ptr<MusicService>(ServerConfig& server, HttpClient* httpClient)>;
void registerMusicServiceFactory(MusicServerType kind, MusicServiceFactory factory);
bool hasMusicServiceFactory(MusicServerType kind);

// The server's client, made on first use by its kind (host index 0, not connected, the given
// HTTP client) and kept as the server's `client`. A kind without a factory is a programming error.
std::shared_ptr<MusicService> serviceFor(ServerConfig& server, HttpClient* httpClient);

// Settings of the shared server client; tests shorten the times.
struct MusicServiceManagerOptions {
    int connectTimeoutMs = 5000;
    // API requests: no byte for this long fails them; so does taking longer than the whole
    // limit, or an answer larger than the size limit (0: none).
    int idleTimeoutMs = kApiIdleTimeoutMs;
    int requestTimeoutMs = 300000;
    qint64 maxReplyBytes = kDefaultMaxApiReplyBytes;
    int keepAliveIntervalMs = 60000;
    PlainClientTimeouts repeatTimeouts;
};

// The process-wide holder of the server configuration, the one HTTP client every server
// client shares (with the re-login and kind interceptors), the keep-alive timer and the
// callback that announces a re-login.
class MusicServiceManager : public QObject {
    Q_OBJECT
public:
    explicit MusicServiceManager(MusicServiceManagerOptions options = {}, QObject* parent = nullptr);
    ~MusicServiceManager() override;

    HttpClient* httpClient() const { return m_httpClient.get(); }
    // Absent until loadConfig. The configuration lives for the whole run.
    MusicServiceConfig* configuration() const { return m_configuration; }
    const QTimer* keepAliveTimer() const { return m_keepAliveTimer; }

    // Called before each re-login.
    std::function<void()> onTokenExpired;

    // Keeps the configuration, makes every server's client in map order and (re)starts the keep-alive.
    void loadConfig(MusicServiceConfig& configuration);

    // The current server's client; null without a configuration or a current server.
    std::shared_ptr<MusicService> currentMusicServer() const;
    // The client of the stored server with this id, current or not (made on first use); null
    // when there is no such server.
    std::shared_ptr<MusicService> musicServerOf(const QString& serverId);

    // One keep-alive tick: every connected server that is not Subsonic is pinged, without waiting.
    void keepAliveTick();

private:
    void createServerHttpClient();

    MusicServiceManagerOptions m_options;
    std::unique_ptr<HttpClient> m_httpClient;
    MusicServiceConfig* m_configuration = nullptr;
    QPointer<QTimer> m_keepAliveTimer;
};

// The process's manager, made on first use.
MusicServiceManager& musicServiceManager();

// The sign-in flow's client for a new server: the server joins the manager's configuration
// (when it has one) as its owner, and gets its client on the manager's HTTP client.
std::shared_ptr<MusicService> createLoginService(MusicServiceManager& manager, ServerConfig& server);

// The start-up re-login notice: the warning toast "Re-logging in..." ("重新登录中..." with the
// Chinese texts) through `showWarningToast`, and the warning log line "Token过期或验证失败".
std::function<void()> tokenExpiredNotice(std::function<void(const QString&)> showWarningToast,
                                         std::function<bool()> chineseTexts);

} // namespace velorin
