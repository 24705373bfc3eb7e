#pragma once

#include "base/clock.h"
#include "server/music_service.h"

namespace velorin {

// What the Subsonic client and the Navidrome client have in common: the Subsonic REST API
// (star, unstar), requests whose authentication query sits between the operation's own
// parameters, the shared connection check and the stream and cover URLs of the shared builders.
class SubsonicFamilyService : public MusicService {
    Q_OBJECT
public:
    SubsonicFamilyService(ServerConfig& server, HttpClient* httpClient, const Clock& clock, QObject* parent);

    // The shared host check of the kind; the client's clock judges a token's expiry.
    QCoro::Task<bool> pingHost(std::optional<QString> baseUrl = std::nullopt) override;

    QCoro::Task<bool> star(StarTarget target) override;
    QCoro::Task<bool> unstar(StarTarget target) override;

    QString streamUrl(const QString& songId, AudioFormat format, const std::optional<QString>& partKeys,
                      AudioQuality quality) override;
    QStringList coverUrl(const QString& itemId, const QString& albumTitle, const QString& artistText,
                         const QString& coverArtId, CoverType type = CoverType::song) override;

protected:
    const Clock& clock() const { return *m_clock; }

    // A Subsonic-API request: `before`, the authentication query, then `after`.
    HttpRequestOptions subsonicApiRequest(const QString& path, QueryItems before, QueryItems after = {});
    // Sends it as a GET; the answer has passed the kind's envelope check. A request that the
    // server refuses for its token form is sent once more in the password form when the kind's
    // check (passwordFormLearned) finds that this server takes only that.
    QCoro::Task<HttpResponse> subsonicApiGet(HttpRequestOptions request);
    // The kind's check of a good Subsonic-API answer, beyond what the interceptors do.
    virtual void checkSubsonicApiAnswer(const HttpResponse& response) = 0;
    // After `failure`: true when the credentials have just switched to the password form, so
    // the request is worth sending again. None by default.
    virtual QCoro::Task<bool> passwordFormLearned(std::exception_ptr failure);

    // Calls the configuration's change callback (it stores the configuration).
    void notifyConfigurationChanged();

private:
    QCoro::Task<bool> starRequest(QString path, StarTarget target);

    const Clock* m_clock;
};

} // namespace velorin
