/*
 * Describes an answer in one line of text for error messages.
 */
#include "server/http/reply_summary.h"

#include "base/secret_mask.h"

namespace velorin {

QString replySummary(const HttpResponse& response)
{
    constexpr qsizetype kShown = 120;
    // Only the first 120 bytes are decoded, however large the body; simplified() turns line breaks
    // into single spaces.
    QString start = QString::fromUtf8(response.body.left(kShown)).simplified();
    if (response.body.size() > kShown)
        start += QStringLiteral("…");
    const QByteArray type = response.header("Content-Type");
    // Masking runs over the finished text, so it covers the content type too.
    return maskSecrets(QStringLiteral("HTTP %1, %2, %3 bytes: \"%4\"")
                           .arg(response.status)
                           .arg(type.isEmpty() ? QStringLiteral("no content type") : QString::fromLatin1(type))
                           .arg(response.body.size())
                           .arg(start));
}

} // namespace velorin
