#pragma once

#include <QString>

#include <optional>

namespace velorin {

// True when the text is absent or only white space.
bool isEmptyText(const std::optional<QString>& text);

} // namespace velorin
