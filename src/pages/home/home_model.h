#pragma once

#include "base/clock.h"
#include "base/event_bus.h"
#include "database/album_row.h"
#include "database/song_row.h"
#include "model/paged_result.h"
#include "player/page_info.h"
#include "server/data/album_data.h"
#include "server/data/song_data.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

// What the home pages show: the daily recommended songs, recently and often played songs (or
// albums), recently added and random albums, and how many section loads are running.
//
// A load started before `clear` (the server was removed) neither stores its late answer nor
// lowers the counter: each load belongs to a generation, and `clear` starts a new one.
//
// The three song lists are kept here with their page descriptions; the song-list pages'
// controller takes them over once it exists (`dailySongs` and the page infos are its input).
class HomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell's models hold the one home model.")
    Q_PROPERTY(int loadingCount READ loadingCount NOTIFY loadingCountChanged)
    Q_PROPERTY(QString dailyDate READ dailyDate NOTIFY changed)
public:
    // Where the loads read from; the defaults are the program's data operations.
    struct Sources {
        std::function<std::shared_ptr<MusicService>()> currentServer;
        std::function<QCoro::Task<PagedResult<AlbumRow>>(std::shared_ptr<MusicService>, AlbumsOptions)> albums;
        std::function<QCoro::Task<PagedResult<SongRow>>(std::shared_ptr<MusicService>, int pageSize, SongsOptions)> songs;
        std::function<QCoro::Task<PagedResult<SongRow>>(std::shared_ptr<MusicService>, SortType, qint64 maxSeconds,
                                                        int count, QString seed)>
            recommended;
        Clock* clock = nullptr;
        EventBus* bus = nullptr;
    };
    static Sources programSources();

    // Subscribes to its events and starts the section loads.
    explicit HomeModel(Sources sources, QObject* parent = nullptr);
    ~HomeModel() override;

    int loadingCount() const { return m_loadingCount; }
    QString dailyDate() const { return m_dailyDate.value_or(QString()); }
    bool hasDailyDate() const { return m_dailyDate.has_value(); }

    const QList<SongRow>& dailySongs() const { return m_dailySongs; }
    const QList<SongRow>& recentlyPlayedSongs() const { return m_recentlyPlayedSongs; }
    const QList<SongRow>& oftenPlayedSongs() const { return m_oftenPlayedSongs; }
    // An album list not loaded yet reads as empty.
    QList<AlbumRow> recentAlbums() const { return m_recentAlbums.value_or(QList<AlbumRow>()); }
    QList<AlbumRow> recentlyPlayedAlbums() const { return m_recentlyPlayedAlbums.value_or(QList<AlbumRow>()); }
    QList<AlbumRow> mostPlayedAlbums() const { return m_mostPlayedAlbums.value_or(QList<AlbumRow>()); }
    QList<AlbumRow> randomAlbums() const { return m_randomAlbums.value_or(QList<AlbumRow>()); }

    // Made afresh each time: the subtitle is the daily date, the id the daily seed.
    PageInfo dailyRecommendedPageInfo() const;
    static PageInfo recentlyPlayedPageInfo();
    static PageInfo oftenPlayedPageInfo();

    // Starts the five section loads (returns once they are started); nothing while one runs
    // or without a current server.
    QCoro::Task<> loadHomeSections();
    // Reloads the daily list alone, also beside running section loads.
    QCoro::Task<> loadDailyRecommendations();
    // The refresh action of the home pages: a new daily seed, then the section loads.
    QCoro::Task<> refreshHome();
    Q_INVOKABLE void refresh();
    // A new seed when the stored one is not of today, or when forced; stored at once.
    void renewDailyRecommendSeed(bool force);
    Q_INVOKABLE void clear();

signals:
    void changed();
    void loadingCountChanged();

private:
    class Load;

    QCoro::Task<> loadRandomAlbums();
    QCoro::Task<> loadMostPlayed();
    QCoro::Task<> loadRecentlyPlayed();
    QCoro::Task<> loadRecentAlbums();
    QCoro::Task<std::optional<QList<AlbumRow>>> albumSection(QList<SortType> sorts, QString what);
    QCoro::Task<std::optional<QList<SongRow>>> songSection(QList<SortType> sorts, QString what);
    QString today() const;
    void setLoadingCount(int count);

    Sources m_sources;
    int m_loadingCount = 0;
    int m_generation = 0;
    std::optional<QString> m_dailyDate;
    QList<SongRow> m_dailySongs;
    QList<SongRow> m_recentlyPlayedSongs;
    QList<SongRow> m_oftenPlayedSongs;
    std::optional<QList<AlbumRow>> m_recentAlbums;
    std::optional<QList<AlbumRow>> m_recentlyPlayedAlbums;
    std::optional<QList<AlbumRow>> m_mostPlayedAlbums;
    std::optional<QList<AlbumRow>> m_randomAlbums;
    Subscription m_tasks;
    Subscription m_suggestions;
    Subscription m_serverChanged;
};

// Has the shell's app-wide models make the program's home model at its first look-up.
void installHomeModel();

} // namespace velorin
