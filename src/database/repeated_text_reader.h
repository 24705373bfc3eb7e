#pragma once

#include "database/sqlite_connection.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace velorin {

// Text columns of many rows read in a row where neighbours mostly hold the same value (an
// artist's songs share their artist, an album's their album): a value equal to the previous
// row's in the same slot shares its string instead of being decoded and allocated again.
class RepeatedTextReader {
public:
    explicit RepeatedTextReader(int slotCount);

    // The current row's TEXT `column` (as SqliteStatement::columnText), remembered in `slot`.
    QString text(const SqliteStatement& statement, int column, int slot);

private:
    QList<QByteArray> m_lastUtf8;
    QList<QString> m_lastText;
};

} // namespace velorin
