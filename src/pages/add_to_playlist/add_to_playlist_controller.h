#pragma once

#include "base/event_bus.h"
#include "database/song_list_row.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velorin {

class MusicService;

// What the add-to-playlist list reads and calls; the program's own unless a test gives its own.
struct AddToPlaylistEnvironment {
    std::function<std::shared_ptr<MusicService>()> server;
    std::function<bool()> networkUsable;
    std::function<QCoro::Task<QList<SongListRow>>(std::shared_ptr<MusicService>)> playlists;
    std::function<QCoro::Task<int>(std::shared_ptr<MusicService>)> favouritesCount;
    std::function<QCoro::Task<int>(std::shared_ptr<MusicService>, SongListRow)> playlistCount;
    // Whether the playlist already holds the song (server item ids).
    std::function<QCoro::Task<bool>(std::shared_ptr<MusicService>, SongListRow, QString songItemId)> holds;
    std::function<QCoro::Task<>(std::shared_ptr<MusicService>, QString playlistId)> syncPlaylist;
    std::function<QCoro::Task<bool>(QStringList itemIds)> starSongs;
    std::function<QCoro::Task<>()> closePopup;

    static AddToPlaylistEnvironment programDefaults();
};
AddToPlaylistEnvironment& addToPlaylistEnvironment();

// A playlist a song can be added to: not a smart one.
bool isPlainPlaylistRow(const SongListRow& row);

// The targets of the add-to-playlist sheet, favourites first, and the two ways of adding.
class AddToPlaylistController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList songIds READ songIds WRITE setSongIds NOTIFY songIdsChanged)
    // {kind: "favourites" | "playlist", name, countText}
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
public:
    explicit AddToPlaylistController(QObject* parent = nullptr);
    AddToPlaylistController(AddToPlaylistEnvironment env, QObject* parent = nullptr);

    QStringList songIds() const { return m_songIds; }
    void setSongIds(const QStringList& ids);
    QVariantList rows() const;
    const QList<SongListRow>& playlists() const { return m_playlists; }
    int favouritesCount() const { return m_favourites; }

    Q_INVOKABLE void load();
    Q_INVOKABLE void choose(int index);
    // "Create Playlist": a new playlist holding the songs.
    Q_INVOKABLE void createPlaylist(const QStringList& songIds);

    QCoro::Task<> loadRun();
    QCoro::Task<> addToPlaylistRun(QStringList songIds, SongListRow playlist);
    QCoro::Task<> addToFavouritesRun(QStringList songIds);

signals:
    void songIdsChanged();
    void rowsChanged();

private:
    AddToPlaylistEnvironment m_env;
    QStringList m_songIds;
    QList<SongListRow> m_playlists;
    int m_favourites = 0;
    quint64 m_loadTicket = 0;
    Subscription m_tasks;
};

} // namespace velorin
