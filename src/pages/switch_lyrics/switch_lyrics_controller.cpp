/*
 * Runs the dialog that searches lyrics for one song and applies the chosen candidate, or a "No
 * lyrics" text, to it. setItem() supplies the song and fills the search fields; searchRun() then
 * loads the song's row and replaces the candidates, the source and the selection. save() and
 * disableLyrics() both end in applyChosenLyric(), which stores the text, updates the playing queue
 * item and sends a confirmation if a URL is configured. Outside calls go through a copied set of
 * functions, and coroutines allow for the dialog closing while they wait.
 */
#include "pages/switch_lyrics/switch_lyrics_controller.h"

#include "base/exception_text.h"
#include "base/logging.h"
#include "base/secret_mask.h"
#include "base/task.h"
#include "components/toast/toasts.h"
#include "database/local_song_store.h"
#include "lyrics/lrc_parser.h"
#include "model/app_localizations.h"
#include "player/player_event.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "server/data/song_data.h"
#include "server/music_service_manager.h"
#include "settings/global_settings.h"

#include <QPointer>
#include <algorithm>

namespace velorin {

namespace {

QString pick(const char* en, const char* zh)
{
    return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh));
}

// Unset, empty and whitespace-only text count alike, so a setting of two spaces is the same as
// none. A false answer also guarantees that the optional holds a value.
bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

} // namespace

SwitchLyricsEnvironment SwitchLyricsEnvironment::programDefaults()
{
    SwitchLyricsEnvironment env;
    env.server = [] { return musicServiceManager().currentMusicServer(); };
    env.settings = [] { return GlobalSettings::instance().customApi; };
    env.loadSong = [](std::shared_ptr<MusicService> server, QString itemId) { return songDetailExt(server, itemId); };
    env.search = [](SongRow song, LyricSearchOptions options) { return searchLyrics(song, options); };
    env.saveLocal = [](LocalSongRow row) -> QCoro::Task<> { co_await saveLocalSong(row); };
    env.confirm = [](QString url, std::optional<QString> auth, LyricConfirmation lyric) {
        return confirmLyric(url, auth, lyric);
    };
    env.playing = []() -> std::optional<QueueItem> {
        QueueControl* c = PlayerService::instance().queueController();
        return c ? c->currentItem() : std::nullopt;
    };
    // Looks up the current item afresh, because playback may have moved on since the lyric was
    // chosen. A null controller or one of another type gives no queue, and then nothing changes.
    env.updatePlaying = [](const QueueItem& item) {
        auto* controller = qobject_cast<PlayQueueController*>(PlayerService::instance().queueController());
        PlayQueue* queue = controller ? controller->mutableQueue() : nullptr;
        const std::optional<QueueItem> current = queue ? queue->currentItem() : std::nullopt;
        if (!current || current->id != item.id)
            return;
        // Starts from the queue's own item and takes over just the two lyric fields, so its other
        // fields keep their present values.
        QueueItem updated = *current;
        updated.lyric = item.lyric;
        updated.lyricLines = item.lyricLines;
        // The queue changes before the event is posted, so a listener that then reads the queue
        // finds the new lyric.
        queue->replaceCurrentItem(updated);
        PlayerService::instance().post(PlayerEvent::ofAudioInfo(updated));
    };
    return env;
}

// One shared set, built on first use and handed out by reference. Controllers copy it when
// constructed, so a change here reaches those created afterwards, not existing ones.
SwitchLyricsEnvironment& switchLyricsEnvironment()
{
    static SwitchLyricsEnvironment env = SwitchLyricsEnvironment::programDefaults();
    return env;
}

SwitchLyricsController::SwitchLyricsController(QObject* parent)
    : SwitchLyricsController(switchLyricsEnvironment(), parent)
{
}

SwitchLyricsController::SwitchLyricsController(SwitchLyricsEnvironment env, QObject* parent)
    : QObject(parent), m_env(std::move(env))
{
}

QVariant SwitchLyricsController::itemVariant() const { return m_item ? QVariant::fromValue(*m_item) : QVariant(); }

// A value that can't be converted to a QueueItem is ignored, and the song set before stays.
void SwitchLyricsController::setItemVariant(const QVariant& item)
{
    if (item.canConvert<QueueItem>())
        setItem(item.value<QueueItem>());
}

// Overwrites whatever was typed in the search fields with the song's own title and artist. It
// starts no search; that takes a separate call to search().
void SwitchLyricsController::setItem(const QueueItem& item)
{
    m_item = item;
    m_title = item.title;
    m_artist = item.artist;
    emit itemChanged();
    emit fieldsChanged();
}

void SwitchLyricsController::setTitleText(const QString& text)
{
    // Stopping on equal text keeps a two-way bound input field from setting off a further round of
    // signals.
    if (text == m_title)
        return;
    m_title = text;
    emit fieldsChanged();
}

void SwitchLyricsController::setArtistText(const QString& text)
{
    if (text == m_artist)
        return;
    m_artist = text;
    emit fieldsChanged();
}

QVariantList SwitchLyricsController::results() const
{
    QVariantList out;
    for (const LyricsInfo& info : m_results) {
        const QStringList lines = parseLyricLines(info.lyric);
        // QStringList::value() returns an empty string past the end, so a lyric without parsed
        // lines still gives a complete entry.
        out << QVariantMap{{QStringLiteral("title"), info.title},
                           {QStringLiteral("artist"), info.artist},
                           {QStringLiteral("main"), lines.value(0)},
                           {QStringLiteral("translation"), lines.value(1)}};
    }
    return out;
}

void SwitchLyricsController::setSelectedIndex(int index)
{
    // With three candidates, 7 becomes 2 and -1 becomes 0. The empty list is handled apart because
    // std::clamp requires the lower bound not to exceed the upper, which would be -1.
    const int bounded = m_results.isEmpty() ? 0 : std::clamp(index, 0, int(m_results.size()) - 1);
    if (bounded == m_selected)
        return;
    m_selected = bounded;
    emit resultsChanged();
}

bool SwitchLyricsController::customSourceAvailable() const
{
    return m_env.settings && !blank(m_env.settings().lyricUrl);
}

// Names the source a switch would lead to, not the one in use. An unset source reads like the
// server's, matching switchSource(), which moves from unset to custom.
QString SwitchLyricsController::switchSourceText() const
{
    return m_source == DataSourceType::custom ? pick("Use music service's lyrics interface", "使用音乐服务自带的歌词接口")
                                              : pick("Use custom lyrics source", "使用自定义歌词源");
}

QVariantMap SwitchLyricsController::texts()
{
    return {{QStringLiteral("title"), pick("Switch Lyrics", "切换歌词")},
            {QStringLiteral("save"), pick("Save", "保存")},
            {QStringLiteral("titleLabel"), pick("Title", "标题")},
            {QStringLiteral("titleHint"), pick("Enter song name", "请输入歌曲名")},
            {QStringLiteral("search"), pick("Search", "搜索")},
            {QStringLiteral("artistLabel"), pick("Artist", "歌手")},
            {QStringLiteral("artistHint"), pick("Enter artist name", "请输入歌手名")},
            {QStringLiteral("cancel"), pick("Cancel", "取消")},
            {QStringLiteral("noSuitable"), pick("No suitable lyrics? You can choose", "没有合适的歌词？您可选择")},
            {QStringLiteral("disable"), pick("Disable current song's lyrics", "禁用当前歌曲的歌词")},
            {QStringLiteral("or"), pick("or", "或")},
            {QStringLiteral("noLyrics"), pick("No lyrics found", "没有找到歌词")}};
}

bool SwitchLyricsController::isPlayingSong() const
{
    const std::optional<QueueItem> playing = m_env.playing ? m_env.playing() : std::nullopt;
    return m_item && playing && playing->id == m_item->id;
}

void SwitchLyricsController::search() { spawn(searchRun(), QStringLiteral("搜索歌词")); }

// Does nothing without a song or while another search runs. The flag is set before the first wait,
// so a second call meets it. Without a server or a row for the song no query is made, and the
// earlier candidates stay.
QCoro::Task<> SwitchLyricsController::searchRun()
{
    if (m_loading || !m_item)
        co_return;
    QPointer<SwitchLyricsController> self(this);
    m_loading = true;
    emit resultsChanged();
    // The error is kept until the loading flag has been cleared and announced, then rethrown at
    // the end.
    std::exception_ptr error;
    try {
        const std::shared_ptr<MusicService> server = m_env.server ? m_env.server() : nullptr;
        std::optional<SongRow> row;
        if (server && m_env.loadSong)
            row = co_await m_env.loadSong(server, m_item->itemId);
        if (self && row) {
            // A blank title field is filled from the loaded row before the query is built, so the
            // user sees the title that was searched.
            if (m_title.trimmed().isEmpty()) {
                m_title = row->title;
                emit fieldsChanged();
            }
            LyricSearchOptions options;
            options.title = m_title;
            options.artist = m_artist;
            options.limit = 10;
            options.source = m_source;
            const LyricSearchResult answer = co_await m_env.search(*row, options);
            if (self) {
                m_results = answer.second;
                // The source that the answer reports replaces the requested one, so the switch
                // text and the next search follow it.
                m_source = answer.first;
                // Keeps the selection where possible and pulls it back into a shorter list: index
                // 5 with three results becomes 2.
                m_selected = m_results.isEmpty() ? 0 : std::min(m_selected, int(m_results.size()) - 1);
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Once the controller is gone its members can't be touched, and a held error is dropped with
    // it.
    if (!self)
        co_return;
    // The indicator goes on every path, a failed search included.
    m_loading = false;
    emit resultsChanged();
    if (error)
        std::rethrow_exception(error);
}

void SwitchLyricsController::switchSource()
{
    m_source = m_source == DataSourceType::custom ? DataSourceType::server : DataSourceType::custom;
    emit resultsChanged();
    search();
}

// True means a usable lyric was selected and its saving has started, not that it has finished.
// Failures after that show up as toasts from applyChosenLyric() or go to the spawned task.
bool SwitchLyricsController::save()
{
    if (m_results.isEmpty() || m_results.value(m_selected).lyric.trimmed().isEmpty()) {
        showPlainToast(pick("No lyrics found", "没有找到歌词"));
        return false;
    }
    const LyricsInfo chosen = m_results.value(m_selected);
    // An empty id is passed as no id, so the confirmation carries a candidate id only when there
    // is one.
    spawn(applyChosenLyric(chosen.lyric, chosen.id.isEmpty() ? std::nullopt : std::optional(chosen.id)),
          QStringLiteral("保存选择的歌词"));
    return true;
}

void SwitchLyricsController::disableLyrics()
{
    // No text makes applyChosenLyric() save the localized "No lyrics" text as the song's lyric;
    // the saved field isn't cleared.
    spawn(applyChosenLyric(std::nullopt, std::nullopt), QStringLiteral("禁用歌词"));
}

QCoro::Task<> SwitchLyricsController::applyChosenLyric(std::optional<QString> text, std::optional<QString> candidateId)
{
    if (!m_item)
        co_return;
    // The dialog closes while this runs: only copies are used after the first wait.
    const SwitchLyricsEnvironment env = m_env;
    QueueItem item = *m_item;
    const QString lyric = text.value_or(pick("No lyrics", "暂无歌词"));
    {
        // A store that fails keeps nothing on disk, yet the song shows the lyric now and the
        // choice is still confirmed.
        LoadingGuard loading;
        try {
            const std::shared_ptr<MusicService> server = env.server ? env.server() : nullptr;
            std::optional<SongRow> row;
            if (server && env.loadSong)
                row = co_await env.loadSong(server, item.itemId);
            if (row) {
                // Builds on the existing local row, if there is one, so that saving replaces the
                // id and the lyric and keeps its other fields.
                LocalSongRow local = row->local.value_or(LocalSongRow{});
                local.id = row->rowKey;
                local.savedLyrics = lyric;
                if (env.saveLocal)
                    co_await env.saveLocal(local);
            }
        } catch (...) {
            // Masked before use, since the same text goes to both the log and the screen.
            const QString error = maskSecrets(exceptionText(std::current_exception()));
            logError(QStringLiteral("保存歌词失败：") + error);
            showErrorToast(error);
        }
    }
    item.lyric = lyric;
    // Parsed from the very text stored in lyric, so the two fields agree.
    item.lyricLines = parseLyricLines(lyric);
    if (env.updatePlaying)
        env.updatePlaying(item);

    const CustomApiSettings settings = env.settings ? env.settings() : CustomApiSettings{};
    // Confirmation is optional and ends here without a URL. Passing this check is also what allows
    // lyricConfirmUrl to be dereferenced below.
    if (blank(settings.lyricConfirmUrl) || !env.confirm)
        co_return;
    LyricConfirmation confirmation{item.title, item.artist, item.album, item.lyric.value_or(QString()), item.path,
                                   candidateId};
    // Just a false answer leads to the toast below; an exception from the call isn't caught here
    // and leaves through the task.
    const bool confirmed = co_await env.confirm(*settings.lyricConfirmUrl, settings.authentication, confirmation);
    if (!confirmed)
        showErrorToast(pick("Confirmation Failed", "歌词确认异常"));
}

} // namespace velorin
