#pragma once

#include <QString>

#include <stdexcept>

namespace velorin {

// A reply item, date text or lyric list that cannot be read: wrong type, bad number format,
// missing required value, malformed document.
class ReadError : public std::runtime_error {
public:
    explicit ReadError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace velorin
