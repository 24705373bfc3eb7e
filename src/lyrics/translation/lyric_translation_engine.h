#pragma once

#include "model/enums.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velorin {

struct TranslationResult {
    QString text;
};

// A translation service: one text into the target language, its source language detected.
// A failed request raises.
class LyricTranslationEngine {
public:
    virtual ~LyricTranslationEngine() = default;
    virtual QCoro::Task<TranslationResult> translate(QString text, TargetLanguage target) = 0;
};

} // namespace velorin
