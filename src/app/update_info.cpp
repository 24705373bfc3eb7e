/*
 * Parses the version record strictly, giving a full UpdateInfo or none, with no defaults filled
 * in. One note that is not a string rejects its whole list, while an empty array is a valid empty
 * list.
 */
#include "app/update_info.h"

#include <QJsonArray>

namespace velorin {
namespace {

std::optional<QStringList> texts(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& v : value.toArray()) {
        if (!v.isString())
            return std::nullopt;
        out << v.toString();
    }
    return out;
}

} // namespace

std::optional<UpdateInfo> UpdateInfo::fromJson(const QJsonObject& json)
{
    const QJsonValue version = json.value(QLatin1String("version"));
    const QJsonValue build = json.value(QLatin1String("build"));
    const QJsonValue updateAt = json.value(QLatin1String("updateAt"));
    // updateAt has to be a string although its value is not kept.
    if (!version.isString() || !updateAt.isString() || !build.isDouble())
        return std::nullopt;
    const double b = build.toDouble();
    // JSON numbers arrive as doubles: 12.0 survives the trip through int, 12.5 becomes 12 and is
    // rejected.
    if (b != static_cast<double>(static_cast<int>(b)))
        return std::nullopt;
    const auto list = texts(json.value(QLatin1String("list")));
    const auto enList = texts(json.value(QLatin1String("enList")));
    if (!list || !enList)
        return std::nullopt;
    return UpdateInfo{version.toString(), static_cast<int>(b), *list, *enList};
}

} // namespace velorin
