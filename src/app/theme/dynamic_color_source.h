#pragma once

#include "app/theme/color_scheme.h"

#include <memory>
#include <optional>

namespace velorin {

// The operating system's own colour schemes (an accent-based palette), each absent when it offers none.
struct SystemColorSchemes {
    std::optional<ColorScheme> light;
    std::optional<ColorScheme> dark;
    bool operator==(const SystemColorSchemes&) const = default;
};

// Where the system's dynamic schemes come from. Linux desktops publish no accent palette,
// so the platform source answers none; tests put their own source in its place.
class DynamicColorSource {
public:
    virtual ~DynamicColorSource() = default;
    virtual SystemColorSchemes read() const = 0;

    static std::unique_ptr<DynamicColorSource> platform();
};

} // namespace velorin
