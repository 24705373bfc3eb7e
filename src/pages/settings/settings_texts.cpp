/*
 * Picks between English and Chinese wording through appLocalizations() and turns rows of such
 * pairs into the keyed maps that the page controllers expose.
 */
#include "settings_texts.h"

#include "model/app_localizations.h"

namespace velorin {

QString settingsText(const char* english, const char* chinese)
{
    return appLocalizations().pick(QString::fromUtf8(english), QString::fromUtf8(chinese));
}

QVariantMap settingsTexts(std::initializer_list<SettingsTextRow> rows)
{
    QVariantMap map;
    for (const SettingsTextRow& row : rows)
        map.insert(QString::fromLatin1(row.key), settingsText(row.english, row.chinese));
    return map;
}

} // namespace velorin
