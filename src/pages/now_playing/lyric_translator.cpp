/*
 * Translates the playing song's lyric on request and puts the result into the lyric reader's
 * lines. It follows the player's current item, and a change of song or lyric drops the translation
 * and the busy state. A request either shows the translation already held or starts a coroutine
 * that fetches one, reports progress and shows it. Because the song can change during that wait,
 * the coroutine remembers which song and lyric it began with and discards a result that no longer
 * fits. Settings, engine and toasts are reached through hooks, each tested before use.
 */
#include "pages/now_playing/lyric_translator.h"

#include "base/task.h"
#include "components/toast/toasts.h"
#include "lyrics/lrc_parser.h"
#include "model/app_localizations.h"
#include "player/player_service.h"
#include "player/queue_control.h"
#include "settings/global_settings.h"

namespace velorin {

namespace {

LyricTranslator::Hooks programHooks()
{
    LyricTranslator::Hooks hooks;
    hooks.settings = [] { return GlobalSettings::instance().customApi; };
    hooks.showPlainToast = [](const QString& text) { showPlainToast(text); };
    hooks.showErrorToast = [](const QString& text) { showErrorToast(text); };
    hooks.engineFor = [](const CustomApiSettings& settings) { return translationEngineFor(settings); };
    return hooks;
}

} // namespace

LyricTranslator::LyricTranslator(QObject* parent) : LyricTranslator(PlayerService::instance(), programHooks(), parent) {}

LyricTranslator::LyricTranslator(PlayerService& player, Hooks hooks, QObject* parent)
    : QObject(parent), m_player(player), m_hooks(std::move(hooks))
{
    // The signal only tells of later changes, so the item already playing is taken over by hand
    // just below.
    connect(&player, &PlayerService::currentItemChanged, this, &LyricTranslator::onItemChanged);
    if (const QueueControl* controller = player.queueController())
        onItemChanged(controller->currentItem());
}

LyricTranslator::~LyricTranslator() = default;

// One cache for all translators in the program, made at first use; a new translator thus starts
// with what earlier ones have put there.
std::shared_ptr<TranslationCache> LyricTranslator::sharedCache()
{
    static const auto cache = std::make_shared<TranslationCache>();
    return cache;
}

void LyricTranslator::setLines(LyricLines* lines)
{
    if (m_lines == lines)
        return;
    m_lines = lines;
    emit linesChanged();
}

QString LyricTranslator::translateText() const
{
    return appLocalizations().pick(QStringLiteral("Translate Lyrics"), QStringLiteral("翻译歌词"));
}

QString LyricTranslator::translatingText() const
{
    // Until the first progress report the total is 0 and no count is shown; after it the text ends
    // like " 3/20".
    const QString count = m_total > 0 ? QStringLiteral(" %1/%2").arg(m_done).arg(m_total) : QString();
    return appLocalizations().pick(QStringLiteral("Translating..."), QStringLiteral("正在翻译...")) + count;
}

// Song id and lyric together decide whether the translation still fits, so a lyric that arrives
// late for the same song also counts as a change.
void LyricTranslator::onItemChanged(const std::optional<QueueItem>& item)
{
    const QString id = item ? item->id : QString();
    const QString source = item ? item->lyric.value_or(QString()) : QString();
    if (id == m_songId && source == m_source) {
        // the same song announced again: its lines were set back, after this call or before it
        if (m_showing)
            QMetaObject::invokeMethod(this, [this] { if (m_showing) showTranslated(); }, Qt::QueuedConnection);
        return;
    }
    // a new song, or a new lyric for it: an earlier translation no longer fits
    m_songId = id;
    m_source = source;
    m_translated.clear();
    // Clearing the busy flag here lets the new song be translated at once, without waiting for the
    // old run to end.
    if (m_showing || m_translating) {
        m_showing = false;
        m_translating = false;
        emit stateChanged();
    }
}

void LyricTranslator::translate()
{
    if (m_translating)
        return;
    // A translation held for this song and lyric is shown again without a new request.
    if (!m_translated.isEmpty()) {
        showTranslated();
        return;
    }
    spawn(run(), QStringLiteral("翻译歌词"));
}

QCoro::Task<> LyricTranslator::run()
{
    QPointer<LyricTranslator> self(this);
    const CustomApiSettings settings = m_hooks.settings ? m_hooks.settings() : CustomApiSettings{};
    std::shared_ptr<LyricTranslationEngine> engine = m_hooks.engineFor ? m_hooks.engineFor(settings) : nullptr;
    if (!engine) {
        if (m_hooks.showPlainToast)
            m_hooks.showPlainToast(appLocalizations().pick(QStringLiteral("Please configure the translation service to use"),
                                                           QStringLiteral("请配置翻译服务后使用")));
        co_return;
    }
    // A blank lyric ends here, before any state changes or is signalled.
    if (m_source.trimmed().isEmpty() || m_translating)
        co_return;
    // Copies for the comparison after the wait, since onItemChanged() may overwrite the members
    // meanwhile.
    const QString songId = m_songId;
    const QString source = m_source;
    m_translating = true;
    // Counts left from an earlier run would otherwise show until the first report.
    m_done = 0;
    m_total = 0;
    emit stateChanged();
    // The progress function holds a guarded pointer, because reports can still come after the
    // translator is destroyed.
    const TranslatedLrc translated = co_await translateLrc(source, settings.targetLanguage, engine, sharedCache(),
        [self](int done, int total) {
            if (!self)
                return;
            self->m_done = done;
            self->m_total = total;
            emit self->stateChanged();
        });
    // For another song this leaves without touching the busy flag: onItemChanged() has already
    // cleared it, and a newer run may have set it again for itself.
    if (!self || songId != m_songId || source != m_source)
        co_return;
    m_translating = false;
    if (translated.gotNothing()) {
        // nothing to show: the lyric stays as it is, and a later try asks again
        emit stateChanged();
        if (m_hooks.showErrorToast)
            m_hooks.showErrorToast(translationGotNothingText());
        co_return;
    }
    m_translated = translated.text;
    showTranslated();
}

// Splits the translated text into main and translation parts and gives them to the reader. It also
// serves to put them back after the lines were reset, so it may be called repeatedly.
void LyricTranslator::showTranslated()
{
    m_showing = true;
    if (m_lines) {
        const QStringList parts = parseLyricLines(m_translated);
        // A missing part reads as an empty string, so a result without a second part clears the
        // old translation lines.
        m_lines->setMainText(parts.value(0));
        m_lines->setTranslationText(parts.value(1));
    }
    emit stateChanged();
}

} // namespace velorin
