/*
 * Keeps one song's lyric as text that can be shifted, split, translated, copied and saved. Setting
 * the song id starts a load that fills the song row, and the shown text is worked out from that
 * row, the translation and three switches at each read. So the switches change no text themselves;
 * they flip a flag and signal that the text has changed. Loading, translating and saving are
 * coroutines, and each checks that the controller still exists before it touches members after a
 * wait. The outside calls come through an environment of functions, where an empty function is
 * passed over.
 */
#include "pages/lyrics_page/lyrics_page_controller.h"

#include "base/task.h"
#include "components/toast/toasts.h"
#include "lyrics/lrc_shift.h"
#include "lyrics/saved_lyrics.h"
#include "lyrics/translation/pair_translated_lyrics.h"
#include "model/app_localizations.h"
#include "pages/now_playing/lyric_offset_adjuster.h"
#include "server/data/song_data.h"
#include "server/music_service_manager.h"
#include "settings/global_settings.h"

#include <QPointer>

namespace velorin {

namespace {

// The literals are UTF-8 bytes, so they are decoded explicitly before the app's language picks one
// of them.
QString pick(const char* en, const char* zh)
{
    return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh));
}

// A saved lyric of spaces or line breaks counts as none and falls through to the row's own lyric.
// No song, or a song with neither, gives an empty string.
QString songLyric(const std::optional<SongRow>& song)
{
    if (!song)
        return {};
    if (song->local && song->local->savedLyrics && !song->local->savedLyrics->trimmed().isEmpty())
        return *song->local->savedLyrics;
    return song->lyric.value_or(QString());
}

} // namespace

// The order matters: first the source is chosen, then timestamps are shifted, then inline
// translations are split, so the later steps work on the translation too when it is shown.
QString lyricTextForCopy(const std::optional<SongRow>& song, bool applyLyricOffset, bool separateTranslation,
                         bool showTranslation, const QString& translated)
{
    QString text = songLyric(song);
    // A blank translation never replaces the lyric, even with the switch on.
    if (showTranslation && !translated.trimmed().isEmpty())
        text = translated;
    if (applyLyricOffset) {
        // A song without a local row or a stored offset shifts by 0.
        const qint64 offset = song && song->local ? song->local->lyricOffset.value_or(0) : 0;
        text = shiftLrcTimestamps(text, offset);
    }
    if (separateTranslation)
        text = pairTranslatedLyrics(text);
    return text;
}

LyricsPageEnvironment LyricsPageEnvironment::programDefaults()
{
    LyricsPageEnvironment env;
    env.loadSong = [](QString itemId) -> QCoro::Task<std::optional<SongRow>> {
        // Without a current server there is nothing to ask, and the page gets no song.
        const auto server = musicServiceManager().currentMusicServer();
        if (!server)
            co_return std::nullopt;
        co_return co_await songDetailExt(server, itemId);
    };
    env.settings = [] { return GlobalSettings::instance().customApi; };
    env.engineFor = [](const CustomApiSettings& settings) { return translationEngineFor(settings); };
    env.copy = copyToClipboard;
    return env;
}

LyricsPageEnvironment& lyricsPageEnvironment()
{
    // One environment for the whole program, handed out by reference. Each controller takes a copy
    // when it is made, so a change here reaches only controllers made afterwards.
    static LyricsPageEnvironment env = LyricsPageEnvironment::programDefaults();
    return env;
}

LyricsPageController::LyricsPageController(QObject* parent) : LyricsPageController(lyricsPageEnvironment(), parent) {}

LyricsPageController::LyricsPageController(LyricsPageEnvironment env, QObject* parent)
    : QObject(parent), m_env(std::move(env))
{
}

// Setting the same id again does not reload. An empty id is recorded and signalled but starts no
// load.
void LyricsPageController::setSongId(const QString& id)
{
    if (id == m_songId)
        return;
    m_songId = id;
    emit songIdChanged();
    if (!id.isEmpty())
        spawn(loadRun(id), QStringLiteral("读取歌词页的歌曲"));
}

QCoro::Task<> LyricsPageController::loadRun(QString id)
{
    QPointer<LyricsPageController> self(this);
    std::optional<SongRow> row = m_env.loadSong ? co_await m_env.loadSong(id) : std::nullopt;
    // The page may be gone or may have moved to another id during the wait; a late answer for the
    // old id must not replace the newer song.
    if (!self || id != m_songId)
        co_return;
    // A load that finds nothing clears the song as well, and saving is then refused.
    m_song = row;
    emit textChanged();
}

QString LyricsPageController::text() const
{
    return lyricTextForCopy(m_song, m_applyOffset, m_separate, m_showTranslation, m_translated);
}

// The entry names what the next click will do, not the present state: with the offset applied it
// offers to cancel it.
QString LyricsPageController::offsetEntry() const
{
    return m_applyOffset ? pick("Cancel Apply Lyrics Offset", "取消应用歌词偏移") : pick("Apply Lyrics Offset", "应用歌词偏移");
}

QString LyricsPageController::separateEntry() const
{
    return m_separate ? pick("Cancel Separate Translation", "取消分离翻译") : pick("Separate Translation", "分离翻译");
}

QString LyricsPageController::translateEntry() const
{
    return m_showTranslation ? pick("Cancel Translate Lyrics", "取消翻译歌词") : pick("Translate Lyrics", "翻译歌词");
}

QVariantMap LyricsPageController::texts()
{
    return {{QStringLiteral("title"), pick("Lyrics", "歌词")},
            {QStringLiteral("copy"), pick("Copy", "复制")},
            {QStringLiteral("more"), pick("More", "更多")},
            {QStringLiteral("save"), pick("Save Changes", "保存更改")}};
}

// Copies exactly the text on show, with the switches as they stand at this moment.
void LyricsPageController::copy()
{
    if (m_env.copy)
        m_env.copy(text());
}

void LyricsPageController::toggleApplyLyricOffset()
{
    m_applyOffset = !m_applyOffset;
    emit textChanged();
}

void LyricsPageController::toggleSeparateTranslation()
{
    m_separate = !m_separate;
    emit textChanged();
}

// Switching off only hides the translation. The translated text is kept, so switching on again
// needs no new request.
void LyricsPageController::toggleTranslation()
{
    if (m_showTranslation) {
        m_showTranslation = false;
        emit textChanged();
        return;
    }
    spawn(translateRun(), QStringLiteral("翻译歌词"));
}

// Shows the translation, fetching it first if none is held. The switch is turned on only at the
// end, so a missing engine, an error or an empty result leaves the text as it was.
QCoro::Task<> LyricsPageController::translateRun()
{
    // A second click while a translation is under way is ignored, so two runs never write the
    // result together.
    if (m_translating)
        co_return;
    const CustomApiSettings settings = m_env.settings ? m_env.settings() : CustomApiSettings{};
    const std::shared_ptr<LyricTranslationEngine> engine = m_env.engineFor ? m_env.engineFor(settings) : nullptr;
    if (!engine) {
        showPlainToast(pick("Please configure the translation service to use", "请配置翻译服务后使用"));
        co_return;
    }
    QPointer<LyricsPageController> self(this);
    if (m_translated.trimmed().isEmpty()) {
        m_translating = true;
        emit textChanged();
        TranslatedLrc translated;
        std::exception_ptr error;
        // The loading box shows "count/total" from the first line that needs a request to the end.
        std::optional<LoadingGuard> loading;
        try {
            // The first progress call creates the loading box and later ones update it; if no call
            // comes, no box appears. At 5 of 20 it reads "5/20" with a fraction of 0.25.
            translated = co_await translateLrc(songLyric(m_song), settings.targetLanguage, engine, m_cache,
                                               [&loading](int done, int total) {
                                                   const QString text = QString::number(done) + u'/' + QString::number(total);
                                                   const double fraction = double(done) / double(total);
                                                   if (loading)
                                                       loading->update(text, fraction);
                                                   else
                                                       loading.emplace(text, fraction);
                                               });
        } catch (...) {
            // The exception is held rather than let through, because the busy flag must be cleared
            // first, and that only if the page still exists. It is thrown again below for whoever
            // runs the task.
            error = std::current_exception();
        }
        if (!self)
            co_return;
        m_translating = false;
        if (error) {
            emit textChanged();
            std::rethrow_exception(error);
        }
        if (translated.gotNothing()) {
            // the text stays as it is, and a later try asks again
            emit textChanged();
            showErrorToast(translationGotNothingText());
            co_return;
        }
        m_translated = translated.text;
    }
    m_showTranslation = true;
    emit textChanged();
}

void LyricsPageController::saveChanges() { spawn(saveRun(), QStringLiteral("保存歌词")); }

// Stores the text on show as the song's saved lyric, then brings the loaded row into line with it
// without reading the song again.
QCoro::Task<> LyricsPageController::saveRun()
{
    // The lyric is stored under the song's row key, which the loaded row carries.
    if (m_songId.isEmpty() || !m_song)
        co_return;
    // Key, switch and text are fixed before the wait, so toggling a switch during the save cannot
    // change what is stored or how the row is updated below.
    LyricPanelSave save{m_song->rowKey, m_applyOffset, text()};
    QPointer<LyricsPageController> self(this);
    if (!co_await saveLyricsToLocalSong(save))
        co_return;
    // The toast needs no member, so it comes before the check and success is reported even when
    // the page has closed.
    showSuccessToast(pick("Save Success", "保存成功"));
    if (!self || !m_song)
        co_return;
    // The page goes on from what is now stored.
    LocalSongRow local = m_song->local.value_or(LocalSongRow{});
    local.id = save.songId;
    local.savedLyrics = save.text;
    // The shift is already in the saved timestamps. With an offset of 500 left in the row, text()
    // would shift the saved lyric by 500 a second time; cleared, it shifts by 0.
    if (save.applyLyricOffset)
        local.lyricOffset.reset();
    m_song->local = local;
    emit textChanged();
}

} // namespace velorin
