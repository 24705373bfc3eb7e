/*
 * Picks the Chinese or English word by the language at each call.
 */
#include "components/tv/tv_texts.h"

#include "model/app_localizations.h"

namespace velorin {

QString TvTexts::unknown()
{
    return appLocalizations().isChinese() ? QStringLiteral("未知") : QStringLiteral("Unknown");
}

} // namespace velorin
