#pragma once

#include "database/schema.h"
#include "model/song.h"

#include "support/temp_app_folder.h"

#include <QVariantList>

#include <memory>

namespace velorin::test {

// A fresh database in a temporary application folder, installed as appDatabase while it lives.
class DatabaseFixture {
public:
    DatabaseFixture();
    ~DatabaseFixture();
    DatabaseFixture(const DatabaseFixture&) = delete;
    DatabaseFixture& operator=(const DatabaseFixture&) = delete;

    // The first value of the first row of `sql`; -1 when there is no row.
    qint64 count(const QString& sql, const QVariantList& args = {});

    TempAppFolder folder;
    std::shared_ptr<Database> db;
};

// A song with the fields a stored song needs: title "Song <itemId>", album "Album" ("al1"),
// artist "A" ("1"), type "music".
Song fixtureSong(const QString& itemId, const QString& serverType = QStringLiteral("subsonic"),
                 const QString& serverId = QStringLiteral("S1"), const QString& sectionId = QStringLiteral("default"),
                 qint64 durationSeconds = 200);

} // namespace velorin::test
