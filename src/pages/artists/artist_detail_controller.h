#pragma once

#include "app/router/cover_palette.h"
#include "base/event_bus.h"
#include "database/album_row.h"
#include "database/artist_row.h"
#include "database/song_row.h"
#include "model/paged_result.h"
#include "pages/artists/artist_albums_model.h"
#include "pages/artists/artist_list_model.h"
#include "server/data/album_data.h"
#include "server/data/song_data.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

// What the artist page reads and calls around it; the defaults are the program's own.
struct ArtistDetailEnvironment {
    std::function<std::shared_ptr<MusicService>()> currentServer;
    std::function<QCoro::Task<PagedResult<SongRow>>(std::shared_ptr<MusicService>, int, SongsOptions)> songs;
    std::function<QCoro::Task<PagedResult<AlbumRow>>(std::shared_ptr<MusicService>, AlbumsOptions)> albums;
    // The artist as the server has it, with its biography and similar artists (none: no info);
    // asked once when the page starts.
    std::function<QCoro::Task<std::optional<ArtistRow>>(std::shared_ptr<MusicService>, QString, std::optional<QString>)>
        artistDetail;
    // The same, asked of the server again after a rating or favourite change.
    std::function<QCoro::Task<std::optional<ArtistRow>>(std::shared_ptr<MusicService>, QString, std::optional<QString>)>
        refreshArtistDetail;
    // Sends a rating (on the server's scale) or a favourite change; a failure is raised.
    std::function<QCoro::Task<>(std::shared_ptr<MusicService>, QString artistId, std::optional<int> rating,
                                std::optional<bool> starred)> rate;
    std::function<bool()> networkUsable;
    std::function<void(const QString&)> push;
    std::function<void(const ArtistRow&, std::optional<QString> coverFile)> openArtist;
    std::function<void(const QString&)> showSuccess;
    std::function<void(const QString&)> showError;
    EventBus* bus = nullptr;

    static ArtistDetailEnvironment programDefaults();
};

// The artist page: the header (counts, rating, favourite), the biography, and its tabs: the
// albums by year, the songs (an "artist_song" list) and similar artists. Loads run once.
class ArtistDetailController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The route's artist and palette; set before `start`.
    Q_PROPERTY(QVariant artist READ artistValue WRITE setArtistValue NOTIFY changed)
    Q_PROPERTY(QVariant palette READ paletteValue WRITE setPaletteValue NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QVariantMap cover READ cover NOTIFY changed)
    Q_PROPERTY(QString countsText READ countsText NOTIFY changed)
    Q_PROPERTY(bool showRating READ showRating NOTIFY changed)
    Q_PROPERTY(double ratingStars READ ratingStars NOTIFY changed)
    Q_PROPERTY(bool halfStars READ halfStars NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString biography READ biography NOTIFY changed)
    Q_PROPERTY(QStringList tabLabels READ tabLabels NOTIFY changed)
    Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY changed)
    Q_PROPERTY(QVariant backgroundColor READ backgroundColor NOTIFY changed)
    Q_PROPERTY(QVariantMap songsPageInfo READ songsPageInfo NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* albums READ albums CONSTANT)
    Q_PROPERTY(bool albumsLoading READ albumsLoading NOTIFY albumsChanged)
    Q_PROPERTY(QAbstractItemModel* similar READ similar CONSTANT)
    Q_PROPERTY(bool similarLoading READ similarLoading NOTIFY similarChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString moreText READ moreText CONSTANT)
    Q_PROPERTY(QString noDataText READ noDataText CONSTANT)
public:
    explicit ArtistDetailController(QObject* parent = nullptr);
    ArtistDetailController(ArtistDetailEnvironment environment, QObject* parent = nullptr);
    ~ArtistDetailController() override;

    const ArtistRow& artistRow() const { return m_artist; }
    void setArtist(ArtistRow artist, CoverPalette palette = {});
    QVariant artistValue() const;
    void setArtistValue(const QVariant& value);
    QVariant paletteValue() const;
    void setPaletteValue(const QVariant& value);

    QString name() const { return m_artist.name; }
    QVariantMap cover() const { return ArtistListModel::coverRequestOf(m_artist); }
    QString countsText() const;
    bool showRating() const;
    double ratingStars() const;
    bool halfStars() const;
    bool busy() const { return m_busy; }
    QString biography() const { return stripBiography(m_artist.biography.value_or(QString())); }
    QStringList tabLabels() const;
    // { key, text, icon }: the favourite entry, on every kind but Audio Station, then the
    // duplicate and unorganized finders when they find something.
    QVariantList menuEntries() const;
    QVariant backgroundColor() const;
    QVariantMap songsPageInfo() const;
    QAbstractItemModel* albums() const { return m_albums; }
    bool albumsLoading() const { return m_albumsLoading; }
    QAbstractItemModel* similar() const { return m_similar; }
    bool similarLoading() const { return m_similarLoading; }
    static QString title();
    static QString moreText();
    static QString noDataText();

    // Removes the elements closed by a one-letter tag (links) with their text.
    static QString stripBiography(const QString& text);

    // The albums grid: as the albums page, floor((W - 32) / 108) columns 16 apart.
    Q_INVOKABLE static double tileWidth(double width);

    Q_INVOKABLE void start();
    // The counts the route lacks, then the artist's info: its biography and similar artists.
    QCoro::Task<> loadArtistDetail();
    QCoro::Task<> loadAlbums();
    // Runs the duplicate and unorganized finders over the artist's songs for the menu.
    QCoro::Task<> loadFinderEntries();
    // A rating in stars (halves on ten-point servers), or a favourite change with its texts.
    QCoro::Task<> rateItem(double stars, std::optional<bool> starred = std::nullopt, QString successText = {},
                           QString failureText = {});
    Q_INVOKABLE void rate(double stars);
    Q_INVOKABLE void chooseMenuEntry(const QString& key);
    Q_INVOKABLE void openAlbum(int index);
    Q_INVOKABLE void openSimilar(int index);
    Q_INVOKABLE void similarCoverLoaded(int index, const QString& file);

signals:
    void changed();
    void albumsChanged();
    void similarChanged();

private:
    MusicServerType kind() const;
    int scale() const;

    ArtistDetailEnvironment m_env;
    ArtistRow m_artist;
    CoverPalette m_palette;
    bool m_started = false;
    bool m_busy = false;
    ArtistAlbumsModel* m_albums;
    bool m_albumsLoading = false;
    ArtistListModel* m_similar;
    bool m_similarLoading = false;
    QHash<int, QString> m_similarCovers;
    struct FinderResults {
        bool duplicates = false;
        bool unorganized = false;
    };
    FinderResults m_finders;
};

} // namespace velorin
