/*
 * Converts the page a queue came from to and from a map and derives the queue's id from it.
 */
#include "player/page_info.h"

namespace velorin {

// The flag is written as text because fromMap accepts only a string there; a real boolean would
// read back as false.
QVariantMap PageInfo::toJson() const
{
    return {
        {QStringLiteral("type"), type},
        {QStringLiteral("pageTitle"), pageTitle},
        {QStringLiteral("pageSubTitle"), pageSubTitle},
        {QStringLiteral("id"), id},
        {QStringLiteral("isSmartPlaylist"), isSmartPlaylist ? QStringLiteral("true") : QStringLiteral("false")},
    };
}

PageInfo PageInfo::fromMap(const QVariantMap& map)
{
    PageInfo info;
    info.type = map.value(QStringLiteral("type")).toString();
    info.pageTitle = map.value(QStringLiteral("pageTitle")).toString();
    info.pageSubTitle = map.value(QStringLiteral("pageSubTitle")).toString();
    info.id = map.value(QStringLiteral("id")).toString();
    const QVariant smart = map.value(QStringLiteral("isSmartPlaylist"));
    // a JSON boolean true is not the text "true"
    info.isSmartPlaylist = smart.typeId() == QMetaType::QString && smart.toString() == QLatin1String("true");
    return info;
}

// Type "album" with id "42" gives "album=42"; "all_music" without an id stays "all_music".
QString PageInfo::queueId() const
{
    return id.isEmpty() ? type : type + u'=' + id;
}

} // namespace velorin
