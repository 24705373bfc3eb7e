/*
 * Gives an artist record its text and JSON forms and works out its index letter. Both JSON outputs
 * are built from one field list, so a key added there appears in both.
 */
#include "model/artist.h"

#include "model/ordered_json.h"
#include "model/pinyin.h"
#include "model/text_form.h"

namespace velorin {

namespace {
// The order of this list is the key order of toJsonText, so moving an entry changes that text.
// Optional fields pass through jsonOf because QJsonValue takes no std::optional.
JsonFields artistFields(const Artist& a)
{
    return {
        {QStringLiteral("serverType"), a.serverType},
        {QStringLiteral("serverId"), a.serverId},
        {QStringLiteral("sectionId"), a.sectionId},
        {QStringLiteral("itemId"), a.itemId},
        {QStringLiteral("name"), a.name},
        {QStringLiteral("biography"), jsonOf(a.biography)},
        {QStringLiteral("albumCount"), QJsonValue(a.albumCount)},
        {QStringLiteral("songCount"), jsonOf(a.songCount)},
        {QStringLiteral("playCount"), jsonOf(a.playCount)},
        {QStringLiteral("rating"), jsonOf(a.rating)},
        {QStringLiteral("size"), jsonOf(a.size)},
        {QStringLiteral("artistImageUrl"), jsonOf(a.artistImageUrl)},
        {QStringLiteral("indexType"), a.indexType},
        {QStringLiteral("playDate"), jsonOf(a.playDate)},
        {QStringLiteral("starred"), jsonOf(a.starred)},
    };
}
} // namespace

QString Artist::toString() const
{
    return TextForm(QStringLiteral("Artist{"), QStringLiteral("}"))
        .add("type", serverType)
        .add("serverId", serverId)
        .add("itemId", itemId)
        .add("name", name)
        .text();
}

QJsonObject Artist::toJson() const
{
    return jsonObjectOf(artistFields(*this));
}

QByteArray Artist::toJsonText() const
{
    return orderedJsonText(artistFields(*this));
}

QString artistIndexLetter(const std::optional<QString>& name)
{
    if (!name || name->isEmpty())
        return QStringLiteral("#");
    // Only the first UTF-16 unit is converted, so the rest of the name has no effect. The loop
    // then takes the first A to Z of the result; a result without one, or an empty one, falls
    // through to "#".
    const QString letter = shortPinyin(QStringView(*name).left(1)).toUpper();
    for (QChar c : letter)
        if (c >= u'A' && c <= u'Z')
            return QString(c);
    return QStringLiteral("#");
}

} // namespace velorin
