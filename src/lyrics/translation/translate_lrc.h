#pragma once

#include "lyrics/translation/lyric_translation_engine.h"
#include "settings/custom_api_settings.h"

#include <QHash>

#include <functional>
#include <memory>

namespace velorin {

class HttpClient;

// Translations by main line, kept by whoever runs translations so that a chorus and a later run
// send nothing again. Failed requests leave no entry.
using TranslationCache = QHash<QString, QString>;

// The engine the settings choose: Google, Baidu with both its app id and key, else none.
std::shared_ptr<LyricTranslationEngine> translationEngineFor(const CustomApiSettings& settings, HttpClient* http = nullptr);

// Progress of a translation: lines done so far of the total.
using TranslationProgress = std::function<void(int done, int total)>;

// A translated LRC text, and whether the service gave anything for it.
struct TranslatedLrc {
    QString text;
    // Lines sent to the service (not in the cache, no translation of their own).
    int asked = 0;
    // Of those, the ones it answered with a text (a line in the target language already comes
    // back as it is, and stays without a translation line).
    int answered = 0;
    // Lines translated from the cache.
    int cached = 0;

    // Lines were sent and none came back, nor was any in the cache: every request failed or
    // came back empty.
    bool gotNothing() const { return asked > 0 && answered == 0 && cached == 0; }
};

// Translates each untranslated line of an LRC text, one request at a time, and writes the text
// again with a translation line under each translated line. Lines that already carry a translation
// send nothing; a failed request leaves its line untranslated and is not cached.
QCoro::Task<TranslatedLrc> translateLrc(QString text, TargetLanguage target, std::shared_ptr<LyricTranslationEngine> engine,
                                        std::shared_ptr<TranslationCache> cache, TranslationProgress progress = {});

// What the window says once when a translation got nothing.
QString translationGotNothingText();

} // namespace velorin
