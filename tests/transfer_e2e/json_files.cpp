/*
 * Exchanges JSON objects between processes through files; a missing or unparsable one reads as
 * empty.
 */
#include "json_files.h"

#include <QFile>
#include <QJsonDocument>

namespace velorin::test {

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

void writeJson(const QString& path, const QJsonObject& json)
{
    QFile file(path + QStringLiteral(".part"));
    if (file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(json).toJson()) > 0) {
        // Flushes the buffered bytes before the rename, which does not replace an existing file.
        file.close();
        QFile::rename(file.fileName(), path);
    }
}

} // namespace velorin::test
