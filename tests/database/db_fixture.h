#pragma once

#include "database/schema.h"
#include "database/song_row.h"
#include "model/song.h"

#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <memory>

namespace velorin::test {

// A fresh database in a temporary application folder, installed as appDatabase.
class DbFixture {
public:
    DbFixture();
    ~DbFixture();
    DbFixture(const DbFixture&) = delete;
    DbFixture& operator=(const DbFixture&) = delete;

    TempAppFolder folder;
    std::shared_ptr<Database> db;
};

// A song of `serverId` (a Subsonic server, section "default") with the required fields filled.
Song makeSong(const QString& itemId, const QString& serverId = QStringLiteral("S1"), const QString& sectionId = QStringLiteral("default"));

} // namespace velorin::test
