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
