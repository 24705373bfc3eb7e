/*
 * Converts artist rows and cover palettes to and from the flat text maps that travel in a
 * location's query. The readers go through small helpers that settle what an absent, empty or
 * unreadable value becomes, and the writers use matching helpers that turn an absent optional into
 * an empty text. Both directions must keep the same keys and number formats, or a value is lost on
 * the way.
 */
#include "app/router/route_queries.h"

#include "database/row_values.h"
#include "model/date_helpers.h"

namespace velorin {
namespace {

QString text(const QVariantMap& query, const char* key)
{
    return query.value(QLatin1String(key)).toString();
}

std::optional<QString> optionalText(const QVariantMap& query, const char* key)
{
    // Only a missing key gives none; a key that is present with an empty value gives an empty
    // text.
    const auto found = query.constFind(QLatin1String(key));
    if (found == query.cend())
        return std::nullopt;
    return found->toString();
}

std::optional<qint64> optionalInteger(const QVariantMap& query, const char* key)
{
    const QString value = text(query, key);
    // Empty is how the writer marks an absent number, so it must not become 0: "" gives none, "0"
    // gives 0.
    if (value.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // The whole text has to be a number, so "12abc" gives none rather than 12.
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

std::optional<QColor> optionalColor(const QVariantMap& query, const char* key)
{
    const std::optional<qint64> argb = optionalInteger(query, key);
    if (!argb)
        return std::nullopt;
    // Opaque colours exceed a signed 32-bit integer, hence the 64-bit reading before the cast:
    // 4278190080 is 0xFF000000, opaque black. fromRgba keeps the alpha byte, which a QColor made
    // directly from a QRgb would ignore.
    return QColor::fromRgba(QRgb(quint32(*argb)));
}

} // namespace

ArtistRow artistRowFromQuery(const QVariantMap& query)
{
    ArtistRow row;
    row.rowKey = text(query, "_id");
    row.serverType = text(query, "server_type");
    row.serverId = text(query, "server_id");
    row.sectionId = text(query, "section_id");
    row.itemId = text(query, "item_id");
    row.name = text(query, "name");
    row.biography = optionalText(query, "biography");
    row.artistImageUrl = optionalText(query, "artist_image_url");
    // The default applies only when the key is missing; an empty index type stays empty.
    row.indexType = optionalText(query, "index_type").value_or(QStringLiteral("#"));
    row.albumCount = optionalInteger(query, "album_count").value_or(0);
    row.songCount = optionalInteger(query, "song_count");
    row.playCount = optionalInteger(query, "play_count");
    row.rating = optionalInteger(query, "rating");
    const QString size = text(query, "size");
    // An empty or unreadable size leaves the field unset, as with the integers above.
    if (!size.isEmpty()) {
        bool ok = false;
        const double value = size.toDouble(&ok);
        if (ok)
            row.size = value;
    }
    row.playDate = parseDateTimeOrNull(text(query, "play_date"));
    row.starred = parseDateTimeOrNull(text(query, "starred"));
    return row;
}

CoverPalette coverPaletteFromQuery(const QVariantMap& query)
{
    CoverPalette palette;
    palette.isDark = text(query, "isDark") == QLatin1String("true");
    palette.backgroundColor = optionalColor(query, "backgroundColor");
    palette.titleColor = optionalColor(query, "titleColor");
    palette.primaryColor = optionalColor(query, "primaryColor");
    return palette;
}

namespace {

QString optionalNumber(const std::optional<qint64>& value)
{
    return value ? QString::number(*value) : QString();
}

QString dateText(const std::optional<QDateTime>& value)
{
    return value ? toDateText(*value) : QString();
}

QString colorText(const std::optional<QColor>& color)
{
    // Unsigned, so the decimal text has no minus sign: opaque white is written as 4294967295,
    // which optionalColor turns back into the same colour.
    return color ? QString::number(quint32(color->rgba())) : QString();
}

} // namespace

QVariantMap artistRowToQuery(const ArtistRow& row)
{
    // Seventeen significant digits are enough for a double to be read back exactly: 0.1 is written
    // as 0.10000000000000001 and parses to the same value.
    return {
        {QStringLiteral("_id"), row.rowKey},
        {QStringLiteral("server_type"), row.serverType},
        {QStringLiteral("server_id"), row.serverId},
        {QStringLiteral("section_id"), row.sectionId},
        {QStringLiteral("item_id"), row.itemId},
        {QStringLiteral("name"), row.name},
        {QStringLiteral("biography"), row.biography.value_or(QString())},
        {QStringLiteral("album_count"), QString::number(row.albumCount)},
        {QStringLiteral("song_count"), optionalNumber(row.songCount)},
        {QStringLiteral("play_count"), optionalNumber(row.playCount)},
        {QStringLiteral("rating"), optionalNumber(row.rating)},
        {QStringLiteral("size"), row.size ? QString::number(*row.size, 'g', 17) : QString()},
        {QStringLiteral("artist_image_url"), row.artistImageUrl.value_or(QString())},
        {QStringLiteral("index_type"), row.indexType},
        {QStringLiteral("play_date"), dateText(row.playDate)},
        {QStringLiteral("starred"), dateText(row.starred)},
    };
}

QVariantMap coverPaletteToQuery(const CoverPalette& palette)
{
    return {
        {QStringLiteral("isDark"), palette.isDark ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("backgroundColor"), colorText(palette.backgroundColor)},
        {QStringLiteral("titleColor"), colorText(palette.titleColor)},
        {QStringLiteral("primaryColor"), colorText(palette.primaryColor)},
    };
}

} // namespace velorin
