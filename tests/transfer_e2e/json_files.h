// JSON files through which the processes of a test tell each other what they saw.
#pragma once

#include <QJsonObject>
#include <QString>

namespace velorin::test {

// The object in `path`; empty when there is none (yet).
QJsonObject readJson(const QString& path);
// Written whole or not at all: a reader never sees half a file.
void writeJson(const QString& path, const QJsonObject& json);

} // namespace velorin::test
