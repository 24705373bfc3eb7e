/*
 * Remembers servers by origin, so one remembered URL covers the others of that origin, and reads
 * the length from a HEAD answer's headers.
 */
#include "server/http/lengthless_heads.h"

#include "server/http/certificate_trust.h"

namespace velorin {

bool LengthlessHeads::covers(const QUrl& url) const
{
    return m_origins.contains(certificateOrigin(url));
}

void LengthlessHeads::remember(const QUrl& url)
{
    m_origins.insert(certificateOrigin(url));
}

void LengthlessHeads::clear()
{
    m_origins.clear();
}

LengthlessHeads& lengthlessHeads()
{
    static LengthlessHeads heads;
    return heads;
}

qint64 headContentLength(const QByteArray& contentLength, const QByteArray& transferEncoding)
{
    // Checked first: a chunked answer gives -1 even beside a length of 500.
    if (transferEncoding.toLower().contains("chunked"))
        return -1;
    bool ok = false;
    // An empty or non-numeric value fails to parse and gives -1.
    const qint64 length = contentLength.trimmed().toLongLong(&ok);
    return ok ? length : -1;
}

} // namespace velorin
