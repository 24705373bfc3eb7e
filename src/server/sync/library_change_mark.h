#pragma once

#include <QString>

#include <optional>

namespace velorin {

// The server's library change mark as the last finished synchronisation of a section saw it.
std::optional<QString> storedLibraryChangeMark(const QString& serverId, const QString& section);
void storeLibraryChangeMark(const QString& serverId, const QString& section, const QString& mark);

// The start-up check where the song counts cannot decide (the server's count unknown, or both
// equal): the library moved when the server's mark differs from the stored one. Without a mark
// on either side nothing is known, and nothing moved.
bool libraryChangeMarkMoved(const std::optional<QString>& stored, const std::optional<QString>& current);

} // namespace velorin
