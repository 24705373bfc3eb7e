#pragma once

#include <QByteArray>

namespace velorin::test {

// A Subsonic XML reply in the JSON form of the API, as servers that speak both write it:
// {"subsonic-response": {...}} with each attribute a member (counts, sizes and other whole
// numbers as numbers when they read as one, "true" and "false" as booleans), the envelope's
// child element an object, every deeper child element a member holding an array of objects
// (grouped by name), and an element's text under "value".
QByteArray subsonicXmlAsJson(const QByteArray& xml);

} // namespace velorin::test
