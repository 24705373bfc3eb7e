#pragma once

#include "base/event_bus.h"
#include "database/song_row.h"
#include "settings/server_enums.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

class MusicService;
class PlayQueueController;
struct LibraryItemChangedEvent;

// What the song menu reads of the program and the calls it makes.
struct SongMenuEnvironment {
    std::function<std::shared_ptr<MusicService>()> server;
    // The current server's kind; none without a current server.
    std::function<std::optional<MusicServerType>()> serverKind;
    std::function<bool()> networkUsable;
    std::function<PlayQueueController*()> queue;
    std::function<QCoro::Task<std::optional<SongRow>>(QString itemId)> loadSong;
    std::function<QCoro::Task<std::optional<SongRow>>(QString itemId, int rating)> rate;
    std::function<QCoro::Task<bool>(bool starred, QStringList itemIds)> star;
    std::function<std::optional<QDateTime>()> sleepTimerEnd;
    std::function<QDateTime()> now;
    std::function<void(const QString& location)> push;

    static SongMenuEnvironment programDefaults();
};
// The environment every menu is made with; tests put their own in.
SongMenuEnvironment& songMenuEnvironment();

// The scale a server kind rates on: 10 for Jellyfin, Emby and Plex, 5 for the others.
int ratingScaleOf(MusicServerType kind);
// "hh:mm" of the time left until `end`, never below 00:00.
QString sleepTimerLabel(const QDateTime& end, const QDateTime& now);

// The song menu of one song: its header, the actions and the navigation. The song comes as a
// row (`song`) or as the server's item id (`songId`), which is read from the library.
class SongMenuController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant song READ songVariant WRITE setSongVariant NOTIFY songChanged)
    Q_PROPERTY(QString songId READ songId WRITE setSongId NOTIFY songChanged)
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY songChanged)
    Q_PROPERTY(QString title READ title NOTIFY songChanged)
    Q_PROPERTY(QString artistLine READ artistLine NOTIFY songChanged)
    Q_PROPERTY(QVariantMap cover READ cover NOTIFY songChanged)
    Q_PROPERTY(bool starred READ starred NOTIFY songChanged)
    Q_PROPERTY(bool showRating READ showRating NOTIFY songChanged)
    Q_PROPERTY(bool halfStars READ halfStars NOTIFY songChanged)
    Q_PROPERTY(double stars READ stars NOTIFY songChanged)
    Q_PROPERTY(bool ratingInProgress READ ratingInProgress NOTIFY songChanged)
    Q_PROPERTY(bool playNextEnabled READ playNextEnabled NOTIFY songChanged)
    Q_PROPERTY(bool playedVisible READ playedVisible NOTIFY songChanged)
    // "Download" only for a song without a downloaded or cached file.
    Q_PROPERTY(bool downloadVisible READ downloadVisible NOTIFY songChanged)
    // "Delete File" only when there is something to delete: the song's downloaded or cached
    // file, or the song itself on a server that deletes songs.
    Q_PROPERTY(bool deleteFileVisible READ deleteFileVisible NOTIFY songChanged)
    Q_PROPERTY(QString timerLabel READ timerLabel NOTIFY songChanged)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    explicit SongMenuController(QObject* parent = nullptr);
    SongMenuController(SongMenuEnvironment env, QObject* parent = nullptr);

    QVariant songVariant() const;
    void setSongVariant(const QVariant& song);
    QString songId() const { return m_song ? m_song->id : m_loadingId; }
    void setSongId(const QString& itemId);
    void setSong(const SongRow& song);
    const std::optional<SongRow>& song() const { return m_song; }

    bool hasSong() const { return m_song.has_value(); }
    QString title() const;
    QString artistLine() const;
    QVariantMap cover() const;
    bool starred() const;
    bool showRating() const;
    bool halfStars() const;
    double stars() const;
    bool ratingInProgress() const { return m_ratingInProgress; }
    bool playNextEnabled() const;
    bool playedVisible() const;
    bool downloadVisible() const;
    bool deleteFileVisible() const;
    QString timerLabel() const;
    static QVariantMap texts();

    Q_INVOKABLE void playNext();
    Q_INVOKABLE void markPlayed();
    Q_INVOKABLE void toggleStarred();
    Q_INVOKABLE void rate(double stars);
    Q_INVOKABLE void openArtist();
    Q_INVOKABLE void openAlbum();
    Q_INVOKABLE void openInfo();
    // The download settings and the delete-local-files dialog for the song; they replace the menu.
    Q_INVOKABLE void download();
    Q_INVOKABLE void deleteFile();

    // The runs behind the actions, for tests to await.
    QCoro::Task<> playNextRun();
    QCoro::Task<> markPlayedRun();
    QCoro::Task<> rateRun(double stars);
    QCoro::Task<> loadRun(QString itemId);

signals:
    void songChanged();

private:
    std::optional<MusicServerType> serverKind() const;
    void onLibraryItemChanged(const LibraryItemChangedEvent& event);

    SongMenuEnvironment m_env;
    std::optional<SongRow> m_song;
    QString m_loadingId;
    bool m_ratingInProgress = false;
    Subscription m_changed;
};

} // namespace velorin
