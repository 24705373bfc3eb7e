/*
 * Turns playback positions into lyric line events. Each update takes the queue's current item,
 * gets its parsed lyrics from a one-song cache, finds the line at the position and posts it with
 * its neighbours. The last posted line stays in m_current, which both suppresses repeats and
 * supplies text where the new line is blank. Settings are fetched anew on each update that has an
 * item.
 */
#include "player/lyric_line_updater.h"

#include "player/player_service.h"
#include "player/queue_control.h"
#include "settings/global_settings.h"

namespace velorin {

namespace {

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

LyricLineSettings LyricLineSettings::fromGlobalSettings()
{
    const GlobalSettings& g = GlobalSettings::instance();
    return {g.lyrics.ignoreShortLyrics, g.gesture.preferTranslationLyricBar, g.customContent.lyricEndingTips,
            g.playMode.loopMode};
}

LyricLineUpdater::LyricLineUpdater(PlayerService& service, std::function<LyricLineSettings()> settings)
    : m_service(service), m_settings(std::move(settings))
{
}

const QList<LyricModelLine>& LyricLineUpdater::modelOf(const QueueItem& item)
{
    const QString main = item.lyricLines && item.lyricLines->size() > 0 ? item.lyricLines->at(0) : QString();
    const QString translation = item.lyricLines && item.lyricLines->size() > 1 ? item.lyricLines->at(1) : QString();
    // Before the first build the stored texts are empty, just like those of a song without lyrics;
    // m_built tells the two apart.
    if (!m_built || main != m_builtMain || translation != m_builtTranslation) {
        m_model = buildLyricModel(main, translation);
        m_builtMain = main;
        m_builtTranslation = translation;
        m_built = true;
    }
    return m_model;
}

void LyricLineUpdater::clear(bool post)
{
    // With no current line, the next line found counts as a change and is posted, even at the same
    // index.
    m_current.reset();
    if (post)
        m_service.post(PlayerEvent::ofLyricLine(CurrentLyricLine{}));
}

QString LyricLineUpdater::endingText(const LyricLineSettings& settings) const
{
    // The tip "Next: {nTitle}" gives "(Next: 无)" when no item follows or its title is empty; an
    // unset tip gives "(End)".
    QString text = settings.lyricEndingTips.value_or(QStringLiteral("End"));
    std::optional<QueueItem> next;
    if (QueueControl* controller = m_service.queueController()) {
        if (const PlayQueue* queue = controller->queue())
            next = queue->nextItem(settings.loopMode);
    }
    auto orNone = [](const QString& value) { return value.isEmpty() ? QStringLiteral("无") : value; };
    text.replace(QLatin1String("{nTitle}"), next ? orNone(next->title) : QStringLiteral("无"));
    text.replace(QLatin1String("{nArtist}"), next ? orNone(next->artist) : QStringLiteral("无"));
    text.replace(QLatin1String("{nAlbum}"), next ? orNone(next->album) : QStringLiteral("无"));
    return u'(' + text + u')';
}

void LyricLineUpdater::updateCurrentLyricLine(const PlaybackProgress& progress)
{
    QueueControl* controller = m_service.queueController();
    const PlayQueue* queue = controller ? controller->queue() : nullptr;
    const std::optional<QueueItem> item = queue ? queue->currentItem() : std::nullopt;
    // No item posts an empty optional, whereas clear() posts a default line.
    if (!item) {
        m_current.reset();
        m_service.post(PlayerEvent::ofLyricLine(std::nullopt));
        return;
    }
    const LyricLineSettings settings = m_settings ? m_settings() : LyricLineSettings{};
    const QList<LyricModelLine>& lines = modelOf(*item);
    if (settings.ignoreShortLyrics && lines.size() < 5) {
        clear(true);
        return;
    }
    const qint64 positionMs = progress.position.count();
    // Posting only when a line was set keeps a position resting at 0 from sending the same event
    // again and again.
    if (lines.isEmpty() || positionMs <= 0) {
        if (m_current)
            clear(true);
        return;
    }
    // The offset is added to the position: 10000 ms with an offset of 500 looks up 10500, so a
    // positive one brings lines earlier.
    const int i = lyricLineAt(lines, positionMs + item->lyricOffset);
    // The song id is compared too, since two songs in a row can be at the same index.
    if (m_current && m_current->index == i && m_current->songId == item->id)
        return;
    if (!m_current)
        m_current.emplace();
    CurrentLyricLine& line = *m_current;
    line.index = i;
    line.songId = item->id;
    const LyricModelLine& at = lines[i];
    if (!blank(at.text)) {
        line.text = at.text;
        line.translation = at.translation;
    }
    // A wanted translation of the current line takes the place of the next line, even on the last
    // line, where the ending text would otherwise go.
    if (settings.preferTranslationLyricBar && !blank(at.translation)) {
        line.next = at.translation;
    } else if (i < lines.size() - 1) {
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            if (!blank(lines[j].text)) {
                line.next = lines[j].text;
                break;
            }
        }
    } else {
        line.next = endingText(settings);
    }
    for (int j = i - 1; j >= 0; --j) {
        if (!blank(lines[j].text)) {
            line.previous = lines[j].text;
            break;
        }
    }
    m_service.post(PlayerEvent::ofLyricLine(line));
}

void installLyricLineUpdater(PlayerService& service)
{
    // The lambda's shared pointer keeps the updater, and so its cache and current line, alive
    // between updates.
    auto updater = std::make_shared<LyricLineUpdater>(service);
    service.setLyricLineUpdater([updater](const PlaybackProgress& progress) { updater->updateCurrentLyricLine(progress); });
}

} // namespace velorin
