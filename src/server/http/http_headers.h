#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace velorin {

using HeaderList = QList<QPair<QByteArray, QByteArray>>; // in sending order
using QueryItems = QList<QPair<QString, QString>>;       // in sending order, keys may repeat

// First value of a header, compared case-insensitively; empty when absent.
QByteArray headerValue(const HeaderList& headers, const QByteArray& name);
bool hasHeader(const HeaderList& headers, const QByteArray& name);
// Replaces every header of that name with one value, or adds it at the end.
void setHeader(HeaderList& headers, const QByteArray& name, const QByteArray& value);
void removeHeader(HeaderList& headers, const QByteArray& name);

} // namespace velorin
