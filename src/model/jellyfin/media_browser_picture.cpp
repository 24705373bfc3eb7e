/*
 * Chooses the id and tag pair that identifies an item's picture and turns it into a
 * server-relative path, trying three pairs in order until one is complete.
 */
#include "model/jellyfin/media_browser_picture.h"

#include "model/json_fields.h"

#include <QUrl>

namespace velorin {

namespace {

using namespace velorin::json;
using K = QLatin1String;

const QString kPrefix = QStringLiteral("Items/");

// Escapes reserved characters, so an id "a/b" becomes "a%2Fb" and cannot add a path segment.
QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

std::optional<QString> pictureOf(const std::optional<QString>& itemId, const std::optional<QString>& tag)
{
    // An empty text counts as missing, so a half-filled pair lets the caller move on to the next
    // one.
    if (!itemId || itemId->isEmpty() || !tag || tag->isEmpty())
        return std::nullopt;
    return mediaBrowserPicturePath(*itemId, *tag);
}

} // namespace

QString mediaBrowserPicturePath(const QString& itemId, const QString& tag)
{
    return kPrefix + encoded(itemId) + QStringLiteral("/Images/Primary?tag=") + encoded(tag);
}

bool isMediaBrowserPicturePath(const QString& text) { return text.startsWith(kPrefix); }

std::optional<QString> primaryPicturePath(const QJsonObject& item)
{
    std::optional<QString> own;
    if (const auto tags = optObject(item, K("ImageTags")))
        own = optText(*tags, K("Primary"));
    if (auto picture = pictureOf(optText(item, K("Id")), own))
        return picture;
    if (auto picture = pictureOf(optText(item, K("PrimaryImageItemId")), optText(item, K("PrimaryImageTag"))))
        return picture;
    return pictureOf(optText(item, K("AlbumId")), optText(item, K("AlbumPrimaryImageTag")));
}

} // namespace velorin
