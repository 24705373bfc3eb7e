#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velorin {

// The item-update body that renames a playlist: the new name (null when none) and every other
// editable field blanked, keys in the order the servers' own clients send them.
QByteArray playlistRenameBody(const QString& playlistId, const std::optional<QString>& name);

} // namespace velorin
