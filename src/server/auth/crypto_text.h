#pragma once

#include "base/md5_hex.h"

#include <QString>

namespace velorin {

// n characters drawn independently and uniformly from the 52 ASCII letters and the 10 digits.
QString randomAlnum(int length);

} // namespace velorin
