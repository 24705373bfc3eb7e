#pragma once

#include "model/xml_node.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velorin::plexattr {

// How Plex replies are read: every value is an attribute text, and each field says what a text
// that is not a number turns into.

// The attribute, "" when absent.
QString text(const XmlNode& element, const char* name);
// The attribute; absent when there is none.
std::optional<QString> optional(const XmlNode& element, const char* name);
// True only for "1".
bool flag(const XmlNode& element, const char* name);
// A decimal integer; `defaultText` stands in for an absent attribute. Anything else throws ReadError.
qint64 integer(const XmlNode& element, const char* name, const char* defaultText);
// A decimal integer, or absent when the text (or `defaultText` for an absent attribute) is not one.
std::optional<qint64> integerOrAbsent(const XmlNode& element, const char* name, const char* defaultText);
// A real number; 0.0 when the text is not one (infinities and NaN count as not one).
double realOrZero(const XmlNode& element, const char* name, const char* defaultText = "0");
// The attribute split at ","; an empty list when absent.
QStringList list(const XmlNode& element, const char* name);

// A real truncated toward zero, held within the range a record field can take.
qint64 truncated(double value);

} // namespace velorin::plexattr
