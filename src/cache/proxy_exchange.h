#pragma once

#include "cache/audio_proxy.h"
#include "cache/cache_writer.h"
#include "cache/player_connection.h"
#include "cache/proxy_http.h"
#include "cache/proxy_upstream.h"

#include <QPointer>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace velorin {

// One request through the proxy, from the player's request head to the end of the
// upstream body. It reads the server's answer only as fast as the player takes it
// (at most about 1 MiB queued for the player's connection), except when it tees into the
// cache and the player has gone: then it reads on to the end so the file is complete.
// The player's socket is served by `PlayerConnection` on a thread of its own. Where the
// upstream can feed the player and the cache writer itself (plain http), the body never
// passes this loop, which also runs the interface; otherwise the loop moves shared pieces
// from the upstream to both.
class ProxyExchange : public QObject {
    Q_OBJECT
public:
    struct Context {
        QNetworkAccessManager* client = nullptr;
        QByteArray token;
        AudioProxyOptions options;
        QString cacheFolder;
        // Called for each request refused for want of the token (logged in bulk elsewhere).
        std::function<void()> onUnauthorized;
    };

    // Takes over `descriptor`, the player's accepted socket, with what was `received` on it
    // before (its request head).
    ProxyExchange(qintptr descriptor, QByteArray received, Context context, QObject* parent);
    ~ProxyExchange() override;

private:
    enum class Framing { none, identity, chunked };

    void onRequestBytes();
    void handleRequest();
    // `logged`: false for refusals that are only counted (see Context::onUnauthorized).
    void answerPlainly(int status, const QByteArray& reason, const QByteArray& body = {}, bool logged = true);
    void sendHead();
    void decideTee(int status, const ProxyHeaders& upstream, bool decoded);
    void pump();
    void dropUpstream();
    void onPlayerGone();
    void complete();
    static void finishStreamCache(const QString& path, const QString& songId, const std::function<bool()>& keep);
    void writeToPlayer(const QByteArray& data);
    void logRequest(int status, bool failed, const QString& detail = {});
    void maybeDelete();
    bool playerAlive() const;

    Context m_ctx;
    QPointer<PlayerConnection> m_player;
    QPointer<ProxyUpstream> m_upstream;
    std::unique_ptr<CacheWriter> m_writer;
    QByteArray m_buffer;
    HttpRequestHead m_request;
    QUrl m_target;
    QUrl m_base;
    QString m_songId;
    Framing m_framing = Framing::none;
    int m_status = 0;
    qint64 m_expected = -1;   // body length a complete cache file must have, -1 unknown
    bool m_headParsed = false;
    bool m_headSent = false;
    bool m_paused = false;
    bool m_upstreamDone = false;
    bool m_completed = false;
    bool m_playerGone = false;
    bool m_pumping = false;
    bool m_forwarding = false; // the upstream feeds the player and the cache itself
};

} // namespace velorin
