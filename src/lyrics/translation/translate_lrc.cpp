/*
 * Chooses a translation engine from the settings and runs an LRC text through it. The text is
 * parsed into times, each time becomes a pair, and only single lines without a translation are
 * looked up in the cache or sent to the engine. The pairs are then written back as text, with
 * counters that let the caller tell a failed service from a text that needed nothing.
 */
#include "lyrics/translation/translate_lrc.h"

#include "base/exception_text.h"
#include "base/logging.h"
#include "base/secret_mask.h"
#include "lyrics/lrc_parser.h"
#include "lyrics/translation/baidu_translation_engine.h"
#include "lyrics/translation/google_translation_engine.h"
#include "lyrics/translation/timed_pairs.h"
#include "model/app_localizations.h"

namespace velorin {

namespace {

// An absent or blank setting gives the fallback; any other is used without its surrounding spaces.
QUrl endpointOr(const std::optional<QString>& setting, const char* fallback)
{
    return QUrl(setting && !setting->trimmed().isEmpty() ? setting->trimmed() : QString::fromLatin1(fallback));
}

bool blank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

} // namespace

std::shared_ptr<LyricTranslationEngine> translationEngineFor(const CustomApiSettings& settings, HttpClient* http)
{
    switch (settings.translationType) {
    case TranslationType::google:
        return std::make_shared<GoogleTranslationEngine>(endpointOr(settings.googleTranslateUrl, kGoogleTranslateUrl), http);
    case TranslationType::baidu:
        // Both values are dereferenced below, so this check has to come first.
        if (blank(settings.translationAppId) || blank(settings.translationAppKey))
            return nullptr;
        return std::make_shared<BaiduTranslationEngine>(*settings.translationAppId, *settings.translationAppKey,
                                                        endpointOr(settings.baiduTranslateUrl, kBaiduTranslateUrl), http);
    case TranslationType::none:
        break;
    }
    return nullptr;
}

QCoro::Task<TranslatedLrc> translateLrc(QString text, TargetLanguage target, std::shared_ptr<LyricTranslationEngine> engine,
                                        std::shared_ptr<TranslationCache> cache, TranslationProgress progress)
{
    TranslatedLrc out;
    const LrcParseResult parsed = parseLrcByTime(text);
    // Without timed lines or an engine the text comes back as it was, with all counters at zero.
    if (parsed.times.isEmpty() || !engine) {
        out.text = std::move(text);
        co_return out;
    }
    // A run without a shared cache still gets its own, so a repeated line is sent once if its
    // translation was stored.
    if (!cache)
        cache = std::make_shared<TranslationCache>();
    const int total = int(parsed.times.size());
    QList<TimedPair> pairs;
    int count = 0;
    for (const LrcTimedTexts& time : parsed.times) {
        // Counts every time, including those that send nothing: if the first two of 5 times
        // already have translations, the first report is 3 of 5.
        ++count;
        TimedPair pair = timedPairOf(time);
        if (time.texts.size() == 1) {
            const QString& line = time.texts.first();
            if (const auto cached = cache->constFind(line); cached != cache->constEnd()) {
                pair.translation = *cached;
                ++out.cached;
            } else {
                ++out.asked;
                // Called before the request, so the count includes the line about to be sent.
                if (progress)
                    progress(count, total);
                try {
                    const TranslationResult result = co_await engine->translate(line, target);
                    // an empty answer is no translation either
                    if (!result.text.trimmed().isEmpty())
                        ++out.answered;
                    // A line returned unchanged counts as answered but is not cached, so a repeat
                    // of it is sent again.
                    if (!result.text.trimmed().isEmpty() && result.text != line) {
                        cache->insert(line, result.text);
                        pair.translation = result.text;
                    }
                } catch (...) {
                    // The failure ends here so that one bad request does not stop the remaining
                    // lines; the pair is still appended without a translation.
                    logError(QStringLiteral("歌词API异常：") + maskSecrets(exceptionText(std::current_exception())));
                }
            }
        }
        pairs.append(pair);
    }
    out.text = writeTimedPairs(parsed.headerLines, std::move(pairs));
    co_return out;
}

QString translationGotNothingText()
{
    return appLocalizations().pick(QStringLiteral("Lyric translation failed: the translation service gave no translation"),
                                   QStringLiteral("歌词翻译失败：翻译服务没有返回译文"));
}

} // namespace velorin
