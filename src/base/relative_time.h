#pragma once

#include <QDateTime>
#include <QString>

namespace velorin {

// How long ago `when` was, seen at `now`, in words: "5 days ago", or in Chinese "5天前".
QString relativeTime(const QDateTime& when, const QDateTime& now, bool chinese);

} // namespace velorin
