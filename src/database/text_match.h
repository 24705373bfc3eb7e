#pragma once

struct sqlite3;

namespace velorin {

// Registers contains_text(needle, text, ...) on a connection: 1 when any of the texts holds the
// needle, ASCII letters compared without case, else 0 (NULL texts never match). For a needle
// without % or _ it answers exactly what `text LIKE '%' || needle || '%'` does, which also
// folds ASCII case only, at a fraction of the cost over a whole library.
void registerTextMatch(sqlite3* db);

} // namespace velorin
