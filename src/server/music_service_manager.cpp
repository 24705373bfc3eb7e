/*
 * Creates and keeps the clients of the configured servers and the one HTTP client they share.
 * Factories are registered by kind first; serviceFor then uses them to make a server's client and
 * stores it in that server's configuration. The manager sets up the interceptors when it is
 * constructed, and loadConfig makes the clients and starts a timer that pings the connected ones.
 * Callbacks given to the HTTP client reach the manager through a guarded pointer.
 */
#include "server/music_service_manager.h"

#include "base/logging.h"
#include "base/network_state.h"
#include "base/task.h"
#include "server/config/music_service_config.h"
#include "server/errors/kind_interceptors.h"
#include "server/http/server_answer_interceptor.h"
#include "settings/global_settings.h"

#include <QHash>

#include <stdexcept>

namespace velorin {

namespace {

// Being a function-local static, the table is built on first use, so a registration can come from
// any point of program start.
QHash<int, MusicServiceFactory>& factories()
{
    static QHash<int, MusicServiceFactory> table;
    return table;
}

// Holds the client for as long as its ping runs.
QCoro::Task<> pingInBackground(std::shared_ptr<MusicService> client)
{
    co_await client->pingHost();
}

} // namespace

void registerMusicServiceFactory(MusicServerType kind, MusicServiceFactory factory)
{
    // A second registration for the same kind replaces the first, but clients already made stay as
    // they are.
    factories().insert(enumIndex(kind), std::move(factory));
}

bool hasMusicServiceFactory(MusicServerType kind) { return bool(factories().value(enumIndex(kind))); }

std::shared_ptr<MusicService> serviceFor(ServerConfig& server, HttpClient* httpClient)
{
    if (server.client)
        return server.client;
    // An unregistered kind yields a default-constructed factory, which tests false.
    const MusicServiceFactory factory = factories().value(enumIndex(server.serverType));
    if (!factory)
        throw std::logic_error("no client class registered for " + enumName(server.serverType).toStdString());
    // Stored only once the factory has returned; if it throws, the server keeps no client and the
    // next call tries again.
    server.client = factory(server, httpClient);
    return server.client;
}

MusicServiceManager::MusicServiceManager(MusicServiceManagerOptions options, QObject* parent)
    : QObject(parent), m_options(options)
{
    createServerHttpClient();
}

MusicServiceManager::~MusicServiceManager() = default;

void MusicServiceManager::createServerHttpClient()
{
    HttpClientOptions clientOptions;
    clientOptions.connectTimeoutMs = m_options.connectTimeoutMs;
    clientOptions.idleTimeoutMs = m_options.idleTimeoutMs;
    clientOptions.timeoutMs = m_options.requestTimeoutMs;
    clientOptions.maxBodyBytes = m_options.maxReplyBytes;
    m_httpClient = std::make_unique<HttpClient>(clientOptions);
    const QPointer<MusicServiceManager> self(this);
    // First, so that it sees every answer before a kind's interceptor turns one into an error.
    m_httpClient->addInterceptor(std::make_shared<ServerAnswerInterceptor>(
        [] { NetworkState::instance().onServerReached(); },
        [self](const HttpError& error) {
            // Only the current server's line: a probe of another line, or of another server,
            // says nothing of the session.
            const std::shared_ptr<MusicService> current = self ? self->currentMusicServer() : nullptr;
            const QString line = current ? current->currentBaseUrl() : QString();
            // The empty check is needed because every string starts with "", so without a current
            // host any failed request would count against the session.
            if (!line.isEmpty() && error.request().url.toString().startsWith(line))
                NetworkState::instance().onServerRequestUnanswered();
        }));
    m_httpClient->addInterceptor(std::make_shared<ReloginInterceptor>(
        [self] {
            // onTokenExpired is looked up at each expiry, so it can be set or changed after the
            // manager was built.
            if (self && self->onTokenExpired)
                self->onTokenExpired();
        },
        m_options.repeatTimeouts));
    m_httpClient->addInterceptor(std::make_shared<NavidromeInterceptor>());
    m_httpClient->addInterceptor(std::make_shared<SubsonicInterceptor>());
    m_httpClient->addInterceptor(std::make_shared<AudioStationInterceptor>());
    m_httpClient->addInterceptor(std::make_shared<PlexInterceptor>());
    m_httpClient->addInterceptor(std::make_shared<ErrorLoggerInterceptor>());
}

void MusicServiceManager::loadConfig(MusicServiceConfig& configuration)
{
    // Only the address is kept, so the configuration has to outlive its use here.
    m_configuration = &configuration;
    // Clients are made up front because keepAliveTick and currentMusicServer only read
    // server->client and never create one. A kind without a factory throws here, before the timer
    // is touched.
    for (const auto& server : configuration.servers())
        serviceFor(*server, m_httpClient.get());

    // On a repeated load the old timer is stopped at once, since deleteLater waits for the event
    // loop and both timers could tick until then.
    if (m_keepAliveTimer) {
        m_keepAliveTimer->stop();
        m_keepAliveTimer->deleteLater();
    }
    m_keepAliveTimer = new QTimer(this);
    connect(m_keepAliveTimer, &QTimer::timeout, this, &MusicServiceManager::keepAliveTick);
    m_keepAliveTimer->start(m_options.keepAliveIntervalMs);
}

void MusicServiceManager::keepAliveTick()
{
    if (!m_configuration)
        return;
    for (const auto& server : m_configuration->servers()) {
        if (server->serverType == MusicServerType::subsonic)
            continue;
        if (!server->client) {
            logError(QStringLiteral("保活检测：服务器 ") + server->id() + QStringLiteral(" 没有客户端"));
            continue;
        }
        // A server marked as not connected is left out, so this timer does not bring it back. The
        // tick does not await the pings it starts.
        if (server->client->isConnected())
            spawn(pingInBackground(server->client), QStringLiteral("pingHost"));
    }
}

std::shared_ptr<MusicService> MusicServiceManager::currentMusicServer() const
{
    if (!m_configuration)
        return nullptr;
    const auto server = currentServerInConfig(*m_configuration);
    return server ? server->client : nullptr;
}

std::shared_ptr<MusicService> MusicServiceManager::musicServerOf(const QString& serverId)
{
    if (!m_configuration)
        return nullptr;
    const std::shared_ptr<ServerConfig> server = m_configuration->server(serverId);
    // Unlike currentMusicServer, this makes the client when the server has none yet, for example
    // one added after loadConfig.
    return server ? serviceFor(*server, m_httpClient.get()) : nullptr;
}

MusicServiceManager& musicServiceManager()
{
    // The limits are read once, on the first call; later changes to the settings do not reach this
    // manager. It is held by a plain pointer, so it is not destroyed with the statics at exit.
    static MusicServiceManager* manager = [] {
        const DataFetchSettings& limits = GlobalSettings::instance().dataFetch;
        MusicServiceManagerOptions options;
        options.requestTimeoutMs = limits.apiRequestTimeoutSeconds * 1000;
        // Widened before multiplying: 2048 MiB is 2147483648 bytes, one more than a 32-bit int can
        // hold.
        options.maxReplyBytes = qint64(limits.apiReplyLimitMiB) * 1024 * 1024;
        return new MusicServiceManager(options);
    }();
    return *manager;
}

std::shared_ptr<MusicService> createLoginService(MusicServiceManager& manager, ServerConfig& server)
{
    // Attached before serviceFor, so a client made there finds the configuration already set on
    // its server.
    if (manager.configuration())
        server.setConfiguration(manager.configuration());
    return serviceFor(server, manager.httpClient());
}

std::function<void()> tokenExpiredNotice(std::function<void(const QString&)> showWarningToast,
                                         std::function<bool()> chineseTexts)
{
    // The returned callback owns both functions and asks for the language each time it runs.
    // Without chineseTexts the toast is in English; without showWarningToast only the log line is
    // written.
    return [showWarningToast = std::move(showWarningToast), chineseTexts = std::move(chineseTexts)] {
        if (showWarningToast)
            showWarningToast(chineseTexts && chineseTexts() ? QStringLiteral("重新登录中...")
                                                            : QStringLiteral("Re-logging in..."));
        logWarning(QStringLiteral("Token过期或验证失败"));
    };
}

} // namespace velorin
