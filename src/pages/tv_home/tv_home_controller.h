#pragma once

#include "database/song_list_row.h"
#include "pages/home/home_model.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velorin {

class PlaylistsModel;
class SongListController;

// What the TV home reads and calls around it; the defaults are the program's own.
struct TvHomeEnvironment {
    std::function<HomeModel*()> model;
    std::function<PlaylistsModel*()> playlists;
    std::function<bool()> albumMode;                     // played rows hold albums, not songs
    std::function<bool()> isPlaying;
    std::function<QString()> currentItemId;              // the server item id of the current song
    std::function<bool()> audioStation;                  // the current server is an Audio Station
    std::function<QDateTime()> now;
    // Objects whose changed() signal rebuilds the rows (player state, current song).
    std::function<QList<QObject*>()> watched;
    std::function<void(const QString&)> push;             // a location of the router
    std::function<void(SongListController&, int)> play;   // plays the list from the card

    static TvHomeEnvironment programDefaults();
};

// The decisions of the TV home page: its five rows (three tiles, playlists, recently and
// frequently played, random albums), each card's texts, cover and play badge, and what
// selecting a tile or a card does.
//
// Rows are lists of { title, subtitle, cover } (cover: CoverImage's request fields, empty for
// none), song cards add `playing` (whether the card offers to start: false for the song
// playing now). Tiles are { title, picture }.
class TvHomeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QVariantList tiles READ tiles CONSTANT)
    Q_PROPERTY(QVariantList playlists READ playlists NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList recentlyPlayed READ recentlyPlayed NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList frequentlyPlayed READ frequentlyPlayed NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList random READ random NOTIFY rowsChanged)
    Q_PROPERTY(QString playlistsHeader READ playlistsHeader CONSTANT)
    Q_PROPERTY(QString recentlyPlayedHeader READ recentlyPlayedHeader CONSTANT)
    Q_PROPERTY(QString frequentlyPlayedHeader READ frequentlyPlayedHeader CONSTANT)
    Q_PROPERTY(QString randomHeader READ randomHeader CONSTANT)
public:
    // The rows in page order; their row scopes are added in this order.
    enum Row { TilesRow, PlaylistsRow, RecentlyPlayedRow, FrequentlyPlayedRow, RandomRow };
    Q_ENUM(Row)

    explicit TvHomeController(QObject* parent = nullptr);
    TvHomeController(TvHomeEnvironment environment, QObject* parent = nullptr);
    ~TvHomeController() override;

    QObject* modelObject() const { return m_model; }
    void setModelObject(QObject* model);

    QVariantList tiles() const;
    QVariantList playlists() const { return m_playlists; }
    QVariantList recentlyPlayed() const { return m_recentlyPlayed; }
    QVariantList frequentlyPlayed() const { return m_frequentlyPlayed; }
    QVariantList random() const { return m_random; }
    static QString playlistsHeader();
    static QString recentlyPlayedHeader();
    static QString frequentlyPlayedHeader();
    static QString randomHeader();

    // The cards of a row (the tiles for TilesRow).
    Q_INVOKABLE QVariantList cards(int row) const;
    // Which row Down or Up moves to from `row`: the nearest shown row that way; -1: none.
    Q_INVOKABLE int rowBelow(int row) const;
    Q_INVOKABLE int rowAbove(int row) const;
    Q_INVOKABLE void selectTile(int index);
    Q_INVOKABLE void selectCard(int row, int index);

signals:
    void modelChanged();
    void rowsChanged();

private slots:
    void rebuild();

private:
    void watch(QObject* source);
    QString playlistSubtitle(const SongListRow& playlist) const;

    TvHomeEnvironment m_env;
    QPointer<HomeModel> m_model;
    bool m_ownModelSet = false;
    bool m_albumMode = false;
    QVariantList m_playlists;
    QVariantList m_recentlyPlayed;
    QVariantList m_frequentlyPlayed;
    QVariantList m_random;
    QPointer<SongListController> m_playList;
    QList<QMetaObject::Connection> m_modelConnections;
};

} // namespace velorin
