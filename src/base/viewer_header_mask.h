#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace velorin {

// For the request viewer: a secret header's value cut to its first 4 characters and "…" (only
// "…" for a value of 4 characters or fewer), so the user can tell which credential went out
// without the page showing it.
QList<QPair<QByteArray, QByteArray>> maskHeadersForViewer(const QList<QPair<QByteArray, QByteArray>>& headers);

} // namespace velorin
