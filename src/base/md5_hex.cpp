/*
 * Feeds the text to Qt's MD5 and spells the digest in hexadecimal.
 */
#include "base/md5_hex.h"

#include <QCryptographicHash>

namespace velorin {

QString md5Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace velorin
