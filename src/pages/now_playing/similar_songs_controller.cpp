/*
 * Turns the two song lists of a SongSuggestions model into row maps for the view, and a tapped row
 * index back into a song to play or queue. One signal, changed, covers the model, its lists, the
 * loading flag and each row's queued flag. The model can be swapped or destroyed while the
 * controller lives, so the code that reads its songs tests m_suggestions first and gives an empty
 * result without it.
 */
#include "pages/now_playing/similar_songs_controller.h"

#include "app/models/song_suggestions.h"
#include "app/shell/shell_context.h"
#include "base/task.h"
#include "components/rows/song_tile_look.h"
#include "components/texts/app_texts.h"
#include "model/app_localizations.h"
#include "pages/albums/album_navigation.h"
#include "pages/now_playing/suggestion_actions.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"

namespace velorin {

SimilarSongsController::SimilarSongsController(QObject* parent) : QObject(parent)
{
    // The add-next buttons follow what the queue holds.
    connect(&PlayerService::instance(), &PlayerService::currentItemChanged, this, &SimilarSongsController::changed);
    // The app-wide model once the page's own has had its chance to be set.
    QMetaObject::invokeMethod(this, [this] {
        // Runs from the event loop, so a model set before then is kept. With this object as the
        // context, the call is dropped if the controller is destroyed first.
        if (!m_suggestions)
            attach(&ShellContext::instance().models().songSuggestions());
    }, Qt::QueuedConnection);
}

QObject* SimilarSongsController::suggestionsObject() const { return m_suggestions.data(); }

void SimilarSongsController::setSuggestionsObject(QObject* suggestions)
{
    // An object of another class casts to null, which detaches the present model.
    attach(qobject_cast<SongSuggestions*>(suggestions));
}

void SimilarSongsController::attach(SongSuggestions* suggestions)
{
    if (suggestions == m_suggestions)
        return;
    // Otherwise the old model would go on sending changed; on the first call there is no
    // connection yet and this does nothing.
    disconnect(m_changed);
    m_suggestions = suggestions;
    if (suggestions)
        m_changed = connect(suggestions, &SongSuggestions::changed, this, &SimilarSongsController::changed);
    emit changed();
}

QVariantList SimilarSongsController::rowsOf(const QList<SongRow>& songs, int limit) const
{
    QVariantList out;
    // Null when there is no queue controller or it is of another class; isQueued then answers
    // false for each song.
    const auto* queue = qobject_cast<PlayQueueController*>(PlayerService::instance().queueController());
    for (const SongRow& song : songs.mid(0, limit))
        out << QVariantMap{{QStringLiteral("title"), song.title},
                           {QStringLiteral("subtitle"), songArtistAlbumText(song)},
                           {QStringLiteral("cover"), songAlbumCoverRequest(song)},
                           {QStringLiteral("queued"), isQueued(queue, song)}};
    return out;
}

QVariantList SimilarSongsController::rows() const
{
    return m_suggestions ? rowsOf(m_suggestions->similarSongs(), 3) : QVariantList{};
}

QVariantList SimilarSongsController::hotRows() const
{
    return m_suggestions ? rowsOf(m_suggestions->artistSongs(), 10) : QVariantList{};
}

bool SimilarSongsController::showSimilar() const
{
    const auto server = musicServiceManager().currentMusicServer();
    // With no current server the similar list counts as available.
    return !server || server->kind() != MusicServerType::audioStation;
}

bool SimilarSongsController::loading() const { return m_suggestions && m_suggestions->loading(); }

QString SimilarSongsController::emptyText() { return appLocalizations().pick(QStringLiteral("No Data"), QStringLiteral("暂无数据")); }
QString SimilarSongsController::similarTitle() { return appLocalizations().pick(QStringLiteral("Similar Songs"), QStringLiteral("相似歌曲")); }
QString SimilarSongsController::hotTitle() { return appLocalizations().pick(QStringLiteral("Hot Songs"), QStringLiteral("热门歌曲")); }

std::optional<SongRow> SimilarSongsController::similarAt(int index) const
{
    // The bound matches the 3 rows shown: with 8 songs index 3 is refused, with 2 songs index 2
    // is. The list may have shrunk since the view drew it.
    if (!m_suggestions || index < 0 || index >= std::min<qsizetype>(3, m_suggestions->similarSongs().size()))
        return std::nullopt;
    return m_suggestions->similarSongs().at(index);
}

std::optional<SongRow> SimilarSongsController::hotAt(int index) const
{
    // The 10 has to stay equal to the limit in hotRows, or a shown row could not be tapped.
    if (!m_suggestions || index < 0 || index >= std::min<qsizetype>(10, m_suggestions->artistSongs().size()))
        return std::nullopt;
    return m_suggestions->artistSongs().at(index);
}

namespace {

PlayQueueController* programQueue()
{
    return qobject_cast<PlayQueueController*>(PlayerService::instance().queueController());
}

} // namespace

void SimilarSongsController::play(int index)
{
    if (const auto song = similarAt(index))
        spawn(playSongFromList(programQueue(), *song), QStringLiteral("播放相似歌曲"));
}

void SimilarSongsController::queueNext(int index)
{
    if (const auto song = similarAt(index)) {
        queueSongAfterCurrent(programQueue(), *song);
        // Has the view read the rows again, so the new queued flag shows without waiting for the
        // next item change.
        emit changed();
    }
}

void SimilarSongsController::playHot(int index)
{
    if (const auto song = hotAt(index))
        spawn(playSongFromList(programQueue(), *song), QStringLiteral("播放热门歌曲"));
}

void SimilarSongsController::queueHot(int index)
{
    if (const auto song = hotAt(index)) {
        queueSongAfterCurrent(programQueue(), *song);
        emit changed();
    }
}

} // namespace velorin
