#include "support/sidebar_playlist.h"

#include "app/shell/shell_context.h"

namespace velorin::test {

QQuickItem* sidebarPlaylist(const WindowDriver& window, const QString& name)
{
    for (const QVariant& entry : ShellContext::instance().sidebar().entries()) {
        const QVariantMap row = entry.toMap();
        // the playlists follow the fixed entries
        if (row.value(QStringLiteral("position")).toInt() >= 10 && row.value(QStringLiteral("title")).toString() == name)
            return window.find(QStringLiteral("sidebarEntry_%1").arg(row.value(QStringLiteral("position")).toInt()), true);
    }
    return nullptr;
}

} // namespace velorin::test
