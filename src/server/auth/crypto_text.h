#pragma once

#include <QString>

namespace velorin {

// n characters drawn independently and uniformly from the 52 ASCII letters and the 10 digits.
QString randomAlnum(int length);

// MD5 of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
QString md5Hex(const QString& text);

} // namespace velorin
