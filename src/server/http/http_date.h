#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

namespace velorin {

// The moment of an HTTP date as servers send it ("Sun, 06 Nov 1994 08:49:37 GMT"), in UTC;
// none for any other form.
std::optional<QDateTime> parseHttpDate(const QByteArray& text);
// The HTTP form of a moment.
QByteArray formatHttpDate(const QDateTime& moment);

} // namespace velorin
