/*
 * Looks up icon characters by name in one constant table and hands them out as strings. Such a
 * string has to be drawn in the family that fontFamily names, because the code points lie in
 * Unicode's private-use area and have no agreed shape in other fonts. The class's named getters go
 * through the same lookup, so the names they pass must stay in the table.
 */
#include "components/icons/app_icons.h"

#include <QHash>

namespace velorin {

namespace {

// One row: the name a caller asks for and the single code point it yields. Keep names plain ASCII,
// as the lookup reads them as Latin-1.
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
    {"queue_play_next", 0xe066},
    {"playlist_add", 0xe03b},
    {"done_all", 0xe877},
    {"slow_motion_video", 0xe068},
    {"library_music", 0xe030},
    {"subtitles", 0xe048},
    {"translate", 0xe8e2},
    {"save", 0xe161},
    {"emptyList", 0xe811},
    {"arrow_back", 0xe5c4},
    {"refresh", 0xe5d5},
    {"cloud_off", 0xe2c1},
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
    {"cast", 0xe307},
    {"speaker", 0xe32d},
    {"more_vert", 0xe5d4},
    // song lists
    {"play_circle_filled", 0xe038},
    {"my_location", 0xe55c},
    {"playlist_add_check", 0xe065},
    {"repeat", 0xe040},
    {"shuffle", 0xe043},
    {"repeat_one", 0xe041},
    {"search", 0xe8b6},
    {"filter_list", 0xe152},
    {"check_box", 0xe834},
    {"check_box_outline_blank", 0xe835},
    {"volume_up", 0xe050},
    {"filter_alt", 0xef4f},
    {"sort", 0xe164},
    {"star", 0xe838},
    {"star_half", 0xe839},
    {"star_border", 0xe83a},
    // server setup
    {"qr_code", 0xef6b},
    {"check", 0xe5ca},
    {"chevron_right", 0xe5cc},
    {"lock", 0xe897},
    {"lock_open", 0xe898},
    {"link", 0xe157},
    {"add", 0xe145},
    {"delete", 0xe872},
    {"edit", 0xe3c9},
    {"content_copy", 0xe14d},
    {"drag_handle", 0xe25d},
    // player views
    {"play_arrow", 0xe037},
    {"pause", 0xe034},
    {"skip_previous", 0xe045},
    {"skip_next", 0xe044},
    {"replay_10", 0xe059},
    {"fast_rewind", 0xe020},
    {"forward_30", 0xe05a},
    {"favorite_border", 0xe87e},
    {"heart_broken", 0xeac2},
    {"volume_off", 0xe04f},
    {"volume_down", 0xe04d},
    {"arrow_upward", 0xe5d8},
    {"arrow_downward", 0xe5db},
    {"fullscreen", 0xe5d0},
    {"fullscreen_exit", 0xe5d1},
    {"timer", 0xe425},
    {"schedule", 0xe8b5},
    {"remove_circle_outline", 0xe15d},
    {"graphic_eq", 0xe1b8},
    {"offline_pin", 0xe90a},
    {"more_horiz", 0xe5d3},
    {"keyboard_arrow_down", 0xe313},
    {"sync", 0xe627},
    // shared rows and controls
    {"equalizer", 0xe01d},
    {"reorder", 0xe8fe},
    {"block", 0xe14b},
    {"arrow_right", 0xe5df},
    // device transfer
    {"code", 0xe86f},
    {"flash_on", 0xe3e7},
    {"flash_off", 0xe3e6},
    {"flash_auto", 0xe3e5},
    {"camera_front", 0xe3b1},
    {"camera_rear", 0xe3b2},
    {"image", 0xe3f4},
};

} // namespace

// Has to equal the family name the font itself registers; otherwise Qt picks a substitute font and
// the icons lose their shapes.
QString AppIcons::fontFamily()
{
    return QStringLiteral("Material Icons");
}

// Scans from the top and stops at the first exact match, case included, so a second row with the
// same name would never be reached. For "star" it arrives at 0xe838 and returns a string of one
// UTF-16 unit, since every code point in the table is below 0x10000.
QString AppIcons::glyph(const QString& name)
{
    for (const IconEntry& entry : iconTable) {
        // The length of 1 matters: the field is a lone character with no terminating zero after
        // it.
        if (name == QLatin1String(entry.name))
            return QString::fromUcs4(&entry.codePoint, 1);
    }
    return {};
}

} // namespace velorin
