#include "server/urls/url_join.h"

namespace velorin {

QUrl joinUrl(const QString& base, const QString& path)
{
    if (base.isEmpty())
        return QUrl(path);
    QUrl folder(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
    // Built from parts, so a first segment with a ":" is never read as a scheme.
    QUrl relative;
    const qsizetype mark = path.indexOf(QLatin1Char('?'));
    relative.setPath(mark < 0 ? path : path.left(mark), QUrl::TolerantMode);
    if (mark >= 0)
        relative.setQuery(path.mid(mark + 1), QUrl::TolerantMode);
    return folder.resolved(relative);
}

QString joinUrlText(const QString& base, const QString& path)
{
    return joinUrl(base, path).toString(QUrl::FullyEncoded);
}

} // namespace velorin
