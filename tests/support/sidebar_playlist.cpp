/*
 * Finds a playlist by title among the sidebar's entries and turns its position into the object
 * name of the item drawn for it.
 */
#include "support/sidebar_playlist.h"

#include "app/shell/shell_context.h"

namespace velorin::test {

std::optional<int> sidebarPlaylistPosition(const QString& name)
{
    for (const QVariant& entry : ShellContext::instance().sidebar().entries()) {
        const QVariantMap row = entry.toMap();
        // the playlists follow the fixed entries
        const int position = row.value(QStringLiteral("position")).toInt();
        // A fixed entry with the same title sits below 10 and is passed over; of two playlists
        // with one name, the first listed wins.
        if (position >= 10 && row.value(QStringLiteral("title")).toString() == name)
            return position;
    }
    return std::nullopt;
}

QQuickItem* sidebarPlaylist(const WindowDriver& window, const QString& name)
{
    const std::optional<int> position = sidebarPlaylistPosition(name);
    // Position 12 looks for a visible "sidebarEntry_12".
    return position ? window.find(QStringLiteral("sidebarEntry_%1").arg(*position), true) : nullptr;
}

} // namespace velorin::test
