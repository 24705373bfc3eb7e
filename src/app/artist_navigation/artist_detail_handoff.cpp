/*
 * Keeps at most one artist row in a function-local static between the opener that fetched it and
 * the page that takes it.
 */
#include "app/artist_navigation/artist_detail_handoff.h"

namespace velorin {

namespace {

struct HandedOver {
    QString serverId;
    ArtistRow artist;
};

std::optional<HandedOver>& slot()
{
    static std::optional<HandedOver> handed;
    return handed;
}

} // namespace

void handOverArtistDetail(const QString& serverId, const ArtistRow& artist)
{
    slot() = HandedOver{serverId, artist};
}

std::optional<ArtistRow> takeHandedOverArtistDetail(const QString& serverId, const QString& itemId)
{
    std::optional<HandedOver>& handed = slot();
    // A mismatch leaves the slot filled, so the right page can still take its artist afterwards.
    if (!handed || handed->serverId != serverId || handed->artist.itemId != itemId)
        return std::nullopt;
    ArtistRow artist = std::move(handed->artist);
    handed.reset();
    return artist;
}

} // namespace velorin
