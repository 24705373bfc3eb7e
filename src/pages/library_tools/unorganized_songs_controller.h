/*
 * Holds the state behind the unorganized songs page and the replaceable functions it works
 * through. QML sets the artist, calls start(), and shows the rows of the list model while loading
 * reports progress. The invokable actions take a row index of that model.
 */
#pragma once

#include "database/artist_row.h"
#include "pages/library_tools/artist_song_finders.h"
#include "pages/library_tools/unorganized_song_list.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velorin {

// What the unorganized songs page reads and calls; the defaults are the program's own.
struct UnorganizedSongsEnvironment {
    // Any of these functions may be left empty: the controller tests each before calling it and
    // skips that step.
    std::function<std::shared_ptr<MusicService>()> currentServer;
    ArtistSongsReader artistSongs;
    std::function<void(const QString&)> copy;
    std::function<QCoro::Task<>(QString rowKey)> play;
    std::function<void(const QString& location)> push;

    static UnorganizedSongsEnvironment programDefaults();
};
UnorganizedSongsEnvironment& unorganizedSongsEnvironment();

// "/unorganized_detail": the artist's songs whose files lie outside the usual folder depth.
class UnorganizedSongsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant artist READ artistValue WRITE setArtistValue NOTIFY artistChanged)
    Q_PROPERTY(QAbstractItemModel* songs READ songList CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY songsChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString reminder READ reminder CONSTANT)
public:
    explicit UnorganizedSongsController(QObject* parent = nullptr);
    UnorganizedSongsController(UnorganizedSongsEnvironment env, QObject* parent = nullptr);

    QVariant artistValue() const { return QVariant::fromValue(m_artist); }
    void setArtistValue(const QVariant& value);
    // Unlike setArtistValue(), this sends no artistChanged.
    void setArtist(ArtistRow artist) { m_artist = std::move(artist); }
    const QList<SongRow>& songs() const { return m_songs; }
    UnorganizedSongList* songList() const { return m_list; }
    bool loading() const { return m_loading; }
    static QString title();
    static QString reminder();

    Q_INVOKABLE void start();
    // Does not look at m_started, so a direct call reads the songs again each time.
    QCoro::Task<> loadUnorganizedSongs();
    Q_INVOKABLE void copyPath(int index);
    Q_INVOKABLE void playUnorganizedSong(int index);
    Q_INVOKABLE void openSongInfo(int index);

signals:
    void artistChanged();
    // Also the notifier of loading, so it is sent when a load begins as well as when it ends.
    void songsChanged();

private:
    UnorganizedSongsEnvironment m_env;
    ArtistRow m_artist;
    QList<SongRow> m_songs;
    // Created with this object as parent, which deletes it; the pointer stays the same for the
    // controller's life, only its rows change.
    UnorganizedSongList* m_list;
    bool m_started = false;
    bool m_loading = false;
};

} // namespace velorin
