#include "pages/now_playing/similar_songs_controller.h"

#include "app/models/song_suggestions.h"
#include "app/shell/shell_context.h"
#include "base/task.h"
#include "components/rows/song_tile_look.h"
#include "components/texts/app_texts.h"
#include "pages/lists/play_list.h"
#include "pages/lists/whole_list.h"

namespace velorin {

SimilarSongsController::SimilarSongsController(QObject* parent) : QObject(parent)
{
    // The app-wide model once the page's own has had its chance to be set.
    QMetaObject::invokeMethod(this, [this] {
        if (!m_suggestions)
            attach(&ShellContext::instance().models().songSuggestions());
    }, Qt::QueuedConnection);
}

QObject* SimilarSongsController::suggestionsObject() const { return m_suggestions.data(); }

void SimilarSongsController::setSuggestionsObject(QObject* suggestions)
{
    attach(qobject_cast<SongSuggestions*>(suggestions));
}

void SimilarSongsController::attach(SongSuggestions* suggestions)
{
    if (suggestions == m_suggestions)
        return;
    disconnect(m_changed);
    m_suggestions = suggestions;
    if (suggestions)
        m_changed = connect(suggestions, &SongSuggestions::changed, this, &SimilarSongsController::changed);
    emit changed();
}

QVariantList SimilarSongsController::rows() const
{
    QVariantList out;
    if (!m_suggestions)
        return out;
    for (const SongRow& song : m_suggestions->similarSongs())
        out << QVariantMap{{QStringLiteral("title"), song.title},
                           {QStringLiteral("subtitle"), songArtistAlbumText(song)}};
    return out;
}

bool SimilarSongsController::loading() const { return m_suggestions && m_suggestions->loading(); }

QString SimilarSongsController::emptyText() { return AppTexts::emptyListText(); }

void SimilarSongsController::play(int index)
{
    if (!m_suggestions)
        return;
    const QList<SongRow> songs = m_suggestions->similarSongs();
    if (index < 0 || index >= songs.size())
        return;
    PageInfo info;
    info.type = QStringLiteral("similar");
    // Kept until the next tap: the queue is built after this returns.
    if (m_playList)
        m_playList->deleteLater();
    m_playList = wholeListController(songs, info, PlayMode::all, this);
    spawn(playListFrom(*m_playList, index), QStringLiteral("播放相似歌曲"));
}

} // namespace velorin
