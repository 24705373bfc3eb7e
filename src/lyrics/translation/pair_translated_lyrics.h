#pragma once

#include <QString>

namespace velorin {

// Splits lines that carry their translation on the same line (in "【】", or a Latin part and a
// non-Latin part at a space) into a main line and a translation line at the same time. The text
// comes back unchanged when it has no timed line or more than half of its lines cannot be split.
QString pairTranslatedLyrics(const QString& text);

} // namespace velorin
