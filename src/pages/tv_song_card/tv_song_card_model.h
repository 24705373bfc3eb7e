#pragma once

#include "player/queue_item.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velorin {

class PlayerService;

// Where the TV song card's entries lead; empty members take the program's router and artist page.
struct TvSongCardEnvironment {
    std::function<void(const QString& location)> push;
    std::function<void()> pop;
    std::function<void(const QString& songItemId)> openArtist;

    static TvSongCardEnvironment programDefaults();
};

// The decisions of a TV song card: its three texts, its cover request, the play or pause badge,
// what the title, artist and album entries open, and which remote keys leave the card.
class TvSongCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The song shown: a QueueItem, or nothing.
    Q_PROPERTY(QVariant item READ itemVariant WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemChanged)
    // Navigation from the card replaces the current route instead of pushing.
    Q_PROPERTY(bool replaceRoute READ replaceRoute WRITE setReplaceRoute NOTIFY replaceRouteChanged)
    // The card has a play action: its cover is then a focus entry.
    Q_PROPERTY(bool hasPlay READ hasPlay WRITE setHasPlay NOTIFY hasPlayChanged)
    Q_PROPERTY(QString titleText READ titleText NOTIFY itemChanged)
    Q_PROPERTY(QString artistText READ artistText NOTIFY itemChanged)
    Q_PROPERTY(QString albumText READ albumText NOTIFY itemChanged)
    // The cover's request as CoverImage takes it: itemId, coverArtId, title, album, artist, serverId;
    // `file` is the item's own cover picture when it carries one.
    Q_PROPERTY(QVariantMap cover READ cover NOTIFY itemChanged)
    // This card's song is the playing item; with `playing`, the badge shows pause.
    Q_PROPERTY(bool isPlayingItem READ isPlayingItem NOTIFY playStateChanged)
    Q_PROPERTY(bool showPause READ showPause NOTIFY playStateChanged)
    // The playing mark before the title: the playing item on a card that plays.
    Q_PROPERTY(bool showPlayingMark READ showPlayingMark NOTIFY playStateChanged)
public:
    // The focus rows of the card.
    enum Entry { Cover = 0, Title, Artist, Album };
    Q_ENUM(Entry)
    // What a key-up at the card's edge does.
    enum KeyAction { Unhandled = 0, Leave, Stay };
    Q_ENUM(KeyAction)
    static constexpr qreal kRemeasureThreshold = 10;

    explicit TvSongCardModel(QObject* parent = nullptr);
    TvSongCardModel(PlayerService& player, TvSongCardEnvironment environment, QObject* parent = nullptr);

    QVariant itemVariant() const;
    void setItem(const QVariant& item);
    void setQueueItem(std::optional<QueueItem> item);
    bool hasItem() const { return m_item.has_value(); }
    bool replaceRoute() const { return m_replaceRoute; }
    void setReplaceRoute(bool replace);
    bool hasPlay() const { return m_hasPlay; }
    void setHasPlay(bool hasPlay);
    QString titleText() const;
    QString artistText() const;
    QString albumText() const;
    QVariantMap cover() const;
    bool isPlayingItem() const;
    bool showPause() const { return isPlayingItem() && m_playing; }
    bool showPlayingMark() const { return m_hasPlay && isPlayingItem(); }

    // The entry that takes the focus when the card's scope gains it: the cover of a card that
    // plays, else the album (the entry nearest the controls below).
    Q_INVOKABLE int entryOnFocus() const { return m_hasPlay ? Cover : Album; }
    // A key-up while `row` (an Entry; the card has one column) holds the focus.
    Q_INVOKABLE int keyReleased(int row, int key) const;
    // The cover's available height changed: measure again only past 10 px.
    Q_INVOKABLE static bool needsRemeasure(qreal cardWidth, qreal availableHeight);

    Q_INVOKABLE void openTitle();
    Q_INVOKABLE void openArtist();
    Q_INVOKABLE void openAlbum();
    // The "songs" query of the card's album.
    QVariantMap albumQuery() const;

signals:
    void itemChanged();
    void replaceRouteChanged();
    void hasPlayChanged();
    void playStateChanged();

private:
    void open(const QString& location);

    PlayerService& m_player;
    TvSongCardEnvironment m_env;
    std::optional<QueueItem> m_item;
    QString m_playingId;
    bool m_playing = false;
    bool m_replaceRoute = false;
    bool m_hasPlay = false;
};

} // namespace velorin
