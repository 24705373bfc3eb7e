/*
 * Backs a TV song card: one optional queue item becomes texts, a cover request and play marks, and
 * opening an entry becomes navigation. The marks compare the item's row id with the playing id,
 * which is read once at construction and then kept current by player signals. Without an item the
 * texts fall back to a placeholder and the open calls do nothing. Navigation runs through
 * replaceable functions, and in replace mode the current route is popped first.
 */
#include "pages/tv_song_card/tv_song_card_model.h"

#include "app/artist_navigation/artist_openers.h"
#include "app/router/app_router.h"
#include "base/task.h"
#include "model/app_localizations.h"
#include "pages/player_bar/active_player.h"
#include "pages/player_bar/player_bar_state.h"
#include "player/player_backend.h"
#include "player/player_service.h"
#include "player/queue_control.h"

#include <QUrl>

#include <cmath>

namespace velorin {
namespace {

QString unknownText()
{
    return appLocalizations().pick(QStringLiteral("Unknown"), QStringLiteral("未知"));
}

// Trimming only decides whether the text counts as blank: "  " gives the placeholder, while " A "
// is returned with its spaces.
QString orUnknown(const QString& text)
{
    return text.trimmed().isEmpty() ? unknownText() : text;
}

// Fills each empty member on its own, so a caller may replace just push and keep the program's pop
// and openArtist. The open methods rely on this and call the members without testing them.
TvSongCardEnvironment withDefaults(TvSongCardEnvironment env)
{
    const TvSongCardEnvironment program = TvSongCardEnvironment::programDefaults();
    if (!env.push)
        env.push = program.push;
    if (!env.pop)
        env.pop = program.pop;
    if (!env.openArtist)
        env.openArtist = program.openArtist;
    return env;
}

} // namespace

TvSongCardEnvironment TvSongCardEnvironment::programDefaults()
{
    TvSongCardEnvironment env;
    env.push = [](const QString& location) { AppRouter::instance().push(location); };
    env.pop = [] { AppRouter::instance().pop(); };
    env.openArtist = [](const QString& songItemId) {
        spawn(openArtistPage(songItemId), QStringLiteral("打开歌手页面"));
    };
    return env;
}

TvSongCardModel::TvSongCardModel(QObject* parent) : TvSongCardModel(PlayerService::instance(), {}, parent) {}

TvSongCardModel::TvSongCardModel(PlayerService& player, TvSongCardEnvironment environment, QObject* parent)
    : QObject(parent), m_player(player), m_env(withDefaults(std::move(environment)))
{
    // The signals below report changes only, so the present state is read first; otherwise a card
    // created in the middle of a song would stay unmarked until the next change. With no current
    // item the id stays empty, which matches no card.
    if (const QueueControl* queue = player.queueController()) {
        if (const auto current = queue->currentItem())
            m_playingId = current->id;
    }
    if (const PlayerBackend* p = activePlayerOrNone(player))
        m_playing = p->isPlaying();
    connect(&player, &PlayerService::currentItemChanged, this, [this](const std::optional<QueueItem>& item) {
        m_playingId = item ? item->id : QString();
        emit playStateChanged();
    });
    connect(&player, &PlayerService::playingChanged, this, [this](bool playing) {
        m_playing = playing;
        emit playStateChanged();
    });
}

QVariant TvSongCardModel::itemVariant() const
{
    return m_item ? QVariant::fromValue(*m_item) : QVariant();
}

void TvSongCardModel::setItem(const QVariant& item)
{
    // Anything that does not hold a QueueItem, such as an undefined value from QML, clears the
    // card instead of leaving the previous song on it.
    setQueueItem(item.canConvert<QueueItem>() && item.isValid() && !item.isNull()
                     ? std::optional<QueueItem>(item.value<QueueItem>())
                     : std::nullopt);
}

void TvSongCardModel::setQueueItem(std::optional<QueueItem> item)
{
    m_item = std::move(item);
    emit itemChanged();
    // The play marks depend on the item as well as on the player, so they must be read again even
    // though playback did not change.
    emit playStateChanged();
}

void TvSongCardModel::setReplaceRoute(bool replace)
{
    if (replace == m_replaceRoute)
        return;
    m_replaceRoute = replace;
    emit replaceRouteChanged();
}

void TvSongCardModel::setHasPlay(bool hasPlay)
{
    if (hasPlay == m_hasPlay)
        return;
    m_hasPlay = hasPlay;
    emit hasPlayChanged();
    // showPlayingMark reads this flag but is announced through playStateChanged, so hasPlayChanged
    // alone would leave its bindings stale.
    emit playStateChanged();
}

QString TvSongCardModel::titleText() const { return orUnknown(m_item ? m_item->title : QString()); }
QString TvSongCardModel::artistText() const { return orUnknown(m_item ? m_item->artist : QString()); }
QString TvSongCardModel::albumText() const { return orUnknown(m_item ? m_item->album : QString()); }

QVariantMap TvSongCardModel::cover() const
{
    if (!m_item)
        return {};
    QVariantMap map{{QStringLiteral("itemId"), m_item->itemId},
                    {QStringLiteral("coverArtId"), m_item->coverArtId},
                    {QStringLiteral("title"), m_item->title},
                    {QStringLiteral("album"), m_item->album},
                    {QStringLiteral("artist"), m_item->artist},
                    {QStringLiteral("serverId"), m_item->serverId}};
    if (m_item->coverFile && !m_item->coverFile->isEmpty())
        map.insert(QStringLiteral("file"), QUrl::fromLocalFile(*m_item->coverFile).toString());
    return map;
}

bool TvSongCardModel::isPlayingItem() const
{
    // row keys, not server item ids: two servers may share an item id
    return m_item && !m_playingId.isEmpty() && m_item->id == m_playingId;
}

// Decides whether a key leaves the card, given the focused row. The column ends at Album and
// begins at Cover, or at Title when there is no play action: Up on row 1 (Title) therefore leaves
// a card without play but is Unhandled on one with it. A negative row means no entry is focused.
int TvSongCardModel::keyReleased(int row, int key) const
{
    if (row < 0)
        return Unhandled;
    const int top = m_hasPlay ? Cover : Title;
    switch (key) {
    case Qt::Key_Up:
        return row == top ? Leave : Unhandled;
    case Qt::Key_Down:
        return row == Album ? Leave : Unhandled;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // one column: every entry is at both edges; a row card hands the key to its row
        return m_hasPlay ? Leave : Stay;
    default:
        return Unhandled;
    }
}

bool TvSongCardModel::needsRemeasure(qreal cardWidth, qreal availableHeight)
{
    // Counts a difference in either direction and excludes the threshold itself: width 300 with
    // height 310 gives false, with 311 true.
    return std::abs(availableHeight - cardWidth) > kRemeasureThreshold;
}

void TvSongCardModel::open(const QString& location)
{
    // The pop has to come before the push; the other way round it would remove the page just
    // opened.
    if (m_replaceRoute)
        m_env.pop();
    m_env.push(location);
}

void TvSongCardModel::openTitle()
{
    if (!m_item)
        return;
    open(AppRouter::locationOf(QStringLiteral("/song_info"), {{QStringLiteral("id"), m_item->itemId}}));
}

void TvSongCardModel::openArtist()
{
    if (!m_item)
        return;
    // The artist page is opened by its own function rather than by a location, so it bypasses
    // open() and has to repeat the replace step here.
    if (m_replaceRoute)
        m_env.pop();
    m_env.openArtist(m_item->itemId);
}

QVariantMap TvSongCardModel::albumQuery() const
{
    return m_item ? albumPageQuery(*m_item) : QVariantMap();
}

void TvSongCardModel::openAlbum()
{
    if (!m_item)
        return;
    open(AppRouter::locationOf(QStringLiteral("/songs"), albumQuery()));
}

} // namespace velorin
