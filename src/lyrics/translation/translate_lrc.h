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

// Translates each untranslated line of an LRC text, one request at a time, and writes the text
// again with a translation line under each translated line. Lines that already carry a translation
// send nothing; a failed request leaves its line untranslated and is not cached.
QCoro::Task<QString> translateLrc(QString text, TargetLanguage target, std::shared_ptr<LyricTranslationEngine> engine,
                                  std::shared_ptr<TranslationCache> cache, TranslationProgress progress = {});

} // namespace velorin
