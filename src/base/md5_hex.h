#pragma once

#include <QString>

namespace velorin {

// MD5 of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
QString md5Hex(const QString& text);

} // namespace velorin
