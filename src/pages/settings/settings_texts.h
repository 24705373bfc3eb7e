#pragma once

#include <QString>
#include <QVariantMap>

namespace velorin {

// One English/Chinese pair in the text set in force.
QString settingsText(const char* english, const char* chinese);

// Builds a page's text map from { key, English, Chinese } rows.
struct SettingsTextRow {
    const char* key;
    const char* english;
    const char* chinese;
};
QVariantMap settingsTexts(std::initializer_list<SettingsTextRow> rows);

} // namespace velorin
