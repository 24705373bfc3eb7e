#pragma once

#include <QString>

namespace velorin::test {

// Writes a new file of `bytes` bytes at `path`, making its folders; a failure fails the test.
void writeFileOfSize(const QString& path, qint64 bytes);

} // namespace velorin::test
