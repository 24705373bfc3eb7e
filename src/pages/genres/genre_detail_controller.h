#pragma once

#include "database/album_row.h"
#include "database/artist_row.h"
#include "database/sql_filters.h"
#include "model/paged_result.h"
#include "pages/artists/artist_albums_model.h"
#include "pages/artists/artist_list_model.h"
#include "server/data/album_data.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

// What the genre page reads and calls around it; the defaults are the program's own.
struct GenreDetailEnvironment {
    std::function<std::shared_ptr<MusicService>()> currentServer;
    std::function<QCoro::Task<QList<ArtistRow>>(std::shared_ptr<MusicService>, QList<FilterItem>)> artists;
    // The server's albums alone: the database keeps no genre, so its answer would be the library.
    std::function<QCoro::Task<PagedResult<AlbumRow>>(std::shared_ptr<MusicService>, AlbumsOptions)> albums;
    std::function<void(const QString&)> push;
    std::function<void(const QString& routeName, const QVariant& extra)> pushNamed;
    std::function<void(const ArtistRow&, std::optional<QString> coverFile)> openArtist;

    static GenreDetailEnvironment programDefaults();
};

// The genre page: the genre's artists and its first 20 albums by name, asked of the server side
// by side, above its songs (a "genre" list).
class GenreDetailController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The route's genre: { itemId, title, … }; set before `start`.
    Q_PROPERTY(QVariant genre READ genre WRITE setGenre NOTIFY genreChanged)
    Q_PROPERTY(QString title READ title NOTIFY genreChanged)
    Q_PROPERTY(QVariantMap songsPageInfo READ songsPageInfo NOTIFY genreChanged)
    Q_PROPERTY(QAbstractItemModel* artists READ artists CONSTANT)
    Q_PROPERTY(QAbstractItemModel* albums READ albums CONSTANT)
    Q_PROPERTY(int artistCount READ artistCount NOTIFY loaded)
    Q_PROPERTY(int albumCount READ albumCount NOTIFY loaded)
    Q_PROPERTY(QString artistsText READ artistsText CONSTANT)
    Q_PROPERTY(QString albumsText READ albumsText CONSTANT)
public:
    static constexpr int kAlbumCount = 20;

    explicit GenreDetailController(QObject* parent = nullptr);
    GenreDetailController(GenreDetailEnvironment environment, QObject* parent = nullptr);

    QVariant genre() const { return m_genre; }
    void setGenre(const QVariant& genre);
    QString genreId() const;
    QString title() const;
    QVariantMap songsPageInfo() const;
    QAbstractItemModel* artists() const { return m_artists; }
    QAbstractItemModel* albums() const { return m_albums; }
    int artistCount() const { return m_artists->rowCount(); }
    int albumCount() const { return m_albums->rowCount(); }
    static QString artistsText();
    static QString albumsText();

    Q_INVOKABLE void start();
    QCoro::Task<> loadGenreDetail();
    Q_INVOKABLE void openArtist(int index);
    Q_INVOKABLE void artistCoverLoaded(int index, const QString& file);
    Q_INVOKABLE void openAlbum(int index);
    // An album card's artist link.
    Q_INVOKABLE void openAlbumArtist(int index);
    // The albums page of the whole genre.
    Q_INVOKABLE void openAllAlbums();

signals:
    void genreChanged();
    void loaded();

private:
    GenreDetailEnvironment m_env;
    QVariant m_genre;
    bool m_started = false;
    ArtistListModel* m_artists;
    ArtistAlbumsModel* m_albums;
    QHash<int, QString> m_artistCovers;
};

} // namespace velorin
