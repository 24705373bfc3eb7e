#include "app/covers/cover_accent.h"

namespace velorin {

QColor coverAccentTarget(const std::optional<QColor>& muted, const std::optional<QColor>& vibrant)
{
    const QColor source = muted ? *muted : vibrant ? *vibrant : QColor::fromRgba(kDefaultCoverAccent);
    float h = 0, s = 0, l = 0, a = 1;
    source.getHslF(&h, &s, &l, &a);
    // an achromatic colour reports hue -1; it stays grey
    return QColor::fromHslF(h < 0 ? 0 : h, h < 0 ? 0 : s, 0.32f, a);
}

} // namespace velorin
