#pragma once

#include <QColor>
#include <QVariantMap>

#include <optional>

namespace velorin {

// The colours taken from a cover, handed to the artist page through its location.
struct CoverPalette {
    bool isDark = false;
    std::optional<QColor> backgroundColor;
    std::optional<QColor> titleColor;
    std::optional<QColor> primaryColor;

    friend bool operator==(const CoverPalette&, const CoverPalette&) = default;
};

} // namespace velorin
