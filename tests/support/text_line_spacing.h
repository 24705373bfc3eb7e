#pragma once

class QQuickItem;

namespace velorin::test {

// How far apart the lines of a TextEdit are, as a user sees them: its laid-out height over the
// height the same text takes with single spacing at its font and width (1: single, 1.5: half a
// line more between lines). 0 when it has no text.
double lineSpacingOf(const QQuickItem* textEdit);

} // namespace velorin::test
