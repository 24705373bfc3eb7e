#include "components/icons/app_icons.h"

#include <QHash>

namespace velorin {

namespace {

struct IconEntry {
    const char* name;
    char32_t codePoint;
};

// Material Icons code points. The font has no alien outline: the empty view uses the
// "sentiment_dissatisfied" face in its place.
constexpr IconEntry iconTable[] = {
    {"check_circle", 0xe86c},
    {"warning", 0xe002},
    {"error", 0xe000},
    {"error_outline", 0xe001},
    {"info", 0xe88e},
    {"emptyList", 0xe811},
    {"arrow_back", 0xe5c4},
    {"refresh", 0xe5d5},
    {"system_update", 0xe62a},
    {"palette", 0xe40a},
    {"settings", 0xe8b8},
    {"minimize", 0xe15b},
    {"crop_square", 0xe3c6},
    {"close", 0xe5cd},
    {"home", 0xe88a},
    {"music_note", 0xe405},
    {"album", 0xe019},
    {"person", 0xe7fd},
    {"folder", 0xe2c7},
    {"category", 0xe574},
    {"favorite", 0xe87d},
    {"computer", 0xe30a},
    {"file_download", 0xe2c4},
    {"queue_music", 0xe03d},
    {"more_vert", 0xe5d4},
    // shared rows and controls
    {"check_box", 0xe834},
    {"check_box_outline_blank", 0xe835},
    {"equalizer", 0xe01d},
    {"offline_pin", 0xe90a},
    {"reorder", 0xe8fe},
    {"block", 0xe14b},
    {"arrow_right", 0xe5df},
};

} // namespace

QString AppIcons::fontFamily()
{
    return QStringLiteral("Material Icons");
}

QString AppIcons::glyph(const QString& name)
{
    for (const IconEntry& entry : iconTable) {
        if (name == QLatin1String(entry.name))
            return QString::fromUcs4(&entry.codePoint, 1);
    }
    return {};
}

} // namespace velorin
