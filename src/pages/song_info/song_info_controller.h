#pragma once

#include "app/covers/cover_request.h"
#include "base/event_bus.h"
#include "database/song_row.h"
#include "model/lyrics_info.h"
#include "settings/custom_api_settings.h"
#include "settings/server_enums.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

class MusicService;

// What the song details page reads and calls; the defaults are the program's own.
struct SongInfoEnvironment {
    std::function<std::shared_ptr<MusicService>()> currentServer;
    std::function<QCoro::Task<std::optional<SongRow>>(std::shared_ptr<MusicService>, QString itemId)> songDetail;
    std::function<QCoro::Task<QList<LyricsInfo>>(SongRow)> searchLyrics;
    std::function<QCoro::Task<>(LocalSongRow)> saveLocalSong;
    std::function<bool()> networkUsable;
    std::function<void(bool shown)> loadingOverlay;
    std::function<void(const QString&)> showError;
    std::function<QCoro::Task<>(CoverRequest)> refreshCover;
    std::function<CustomApiSettings()> customApi;
    std::function<void(const QString&)> copy;
    std::function<void(const QString& songItemId)> openArtist;
    std::function<void(const QString& location)> push;
    std::function<void(const QString& address)> openLink;
    std::function<bool()> tvLayout;   // pages built now take their TV form
    EventBus* bus = nullptr;

    static SongInfoEnvironment programDefaults();
};
SongInfoEnvironment& songInfoEnvironment();

// "/song_info?id=": everything known about one song, by the server's item id.
class SongInfoController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString songId READ songId WRITE setSongId NOTIFY songIdChanged)
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY songChanged)
    // Sections { title, entries: [{ key, title, value, navigates, enabled }] } in page order.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY songChanged)
    Q_PROPERTY(bool hasCustomSongPage READ hasCustomSongPage NOTIFY songChanged)
    // The page's commands { key, icon, label }: Refresh, and Info with a song page; none in the
    // TV layout, whose remote has no command bar to reach.
    Q_PROPERTY(QVariantList commands READ commands NOTIFY songChanged)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    explicit SongInfoController(QObject* parent = nullptr);
    SongInfoController(SongInfoEnvironment env, QObject* parent = nullptr);

    QString songId() const { return m_songId; }
    void setSongId(const QString& id);
    bool hasSong() const { return m_song.has_value(); }
    const std::optional<SongRow>& song() const { return m_song; }
    QVariantList sections() const;
    bool hasCustomSongPage() const;
    QVariantList commands() const;
    static QVariantMap texts();
    // The saved lyric when there is one, else the song's own.
    QString shownLyric() const;
    // The link "Info" opens; empty without a song page.
    QString customSongPageAddress() const;

    Q_INVOKABLE void start();
    QCoro::Task<> loadSongInfo();
    QCoro::Task<> refreshSongInfo();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openCustomSongPage();
    // A command of `commands`, by its key.
    Q_INVOKABLE void runCommand(const QString& key);
    // What an entry's tap does, by its key.
    Q_INVOKABLE void chooseEntry(const QString& key);
    void openLyricsInfo();
    void openAlbumOfSong();

signals:
    void songIdChanged();
    void songChanged();

private:
    void setSongInfoSong(std::optional<SongRow> song);
    std::optional<MusicServerType> serverKind() const;

    SongInfoEnvironment m_env;
    QString m_songId;
    std::optional<SongRow> m_song;
    bool m_started = false;
};

} // namespace velorin
