#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velorin {

// A Jellyfin or Emby item's primary picture, as the path under the server's base URL that
// serves it with its tag: "Items/<id>/Images/Primary?tag=<tag>". The tag names one version of
// the picture, so a cache keyed on the address follows a changed picture.
QString mediaBrowserPicturePath(const QString& itemId, const QString& tag);
bool isMediaBrowserPicturePath(const QString& text);

// The picture the server says an item shows: its own primary picture ("ImageTags"), else the
// item Emby names as holding it ("PrimaryImageItemId" with "PrimaryImageTag"), else, for a
// song, its album's ("AlbumId" with "AlbumPrimaryImageTag"). None without a tag: asking for a
// picture the server never had only earns a refusal.
std::optional<QString> primaryPicturePath(const QJsonObject& item);

} // namespace velorin
