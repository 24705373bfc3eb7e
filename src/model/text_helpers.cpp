#include "model/text_helpers.h"

namespace velorin {

bool isEmptyText(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

} // namespace velorin
