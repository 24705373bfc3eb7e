/*
 * Prints a playlist's name and identifying fields as text, leaving out its section, owner, counts,
 * rules and dates.
 */
#include "model/playlist.h"

#include "model/text_form.h"

namespace velorin {

QString Playlist::toString() const
{
    return TextForm(QStringLiteral("Playlist("), QStringLiteral(")"))
        .add("type", serverType)
        .add("serverId", serverId)
        .add("itemId", itemId)
        .add("name", name)
        .text();
}

} // namespace velorin
