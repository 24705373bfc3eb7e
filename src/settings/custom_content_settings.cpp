/*
 * Reads and writes the user's ending texts and quote categories as JSON; each field is optional,
 * and toJson names all three keys even when nothing is set.
 */
#include "settings/custom_content_settings.h"

#include "settings/settings_fields.h"

namespace velorin {

CustomContentSettings CustomContentSettings::fromJson(const QJsonObject& j)
{
    CustomContentSettings s;
    s.lyricEndingTips = jsonfield::optionalText(j, "lyricEndingTips");
    s.listEndingTips = jsonfield::optionalText(j, "listEndingTips");
    s.hitokotoForList = jsonfield::optionalTextList(j, "hitokotoForList");
    return s;
}

QJsonObject CustomContentSettings::toJson() const
{
    using jsonfield::orNull;
    return {
        {"lyricEndingTips", orNull(lyricEndingTips)},
        {"listEndingTips", orNull(listEndingTips)},
        {"hitokotoForList", orNull(hitokotoForList)},
    };
}

} // namespace velorin
