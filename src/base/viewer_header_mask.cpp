#include "base/viewer_header_mask.h"

#include "base/secret_mask.h"

#include <QString>

namespace velorin {

QList<QPair<QByteArray, QByteArray>> maskHeadersForViewer(const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QList<QPair<QByteArray, QByteArray>> out;
    out.reserve(headers.size());
    for (const auto& [name, value] : headers) {
        if (!isSecretHeader(name)) {
            out.append({name, value});
            continue;
        }
        // whole characters, not bytes: a cut inside a UTF-8 sequence would show garbage
        const QString text = QString::fromUtf8(value);
        // a value of 4 characters or fewer would be shown whole
        const QString kept = text.size() > 4 ? text.left(4) : QString();
        out.append({name, (kept + QStringLiteral("\u2026")).toUtf8()});
    }
    return out;
}

} // namespace velorin
