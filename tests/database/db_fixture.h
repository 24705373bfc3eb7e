#pragma once

#include "database/schema.h"
#include "database/song_row.h"
#include "model/song.h"

#include "support/database_fixture.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <memory>

namespace velorin::test {

using DbFixture = DatabaseFixture;

// A song of `serverId` (a Subsonic server, section "default") with the required fields filled.
inline Song makeSong(const QString& itemId, const QString& serverId = QStringLiteral("S1"),
                     const QString& sectionId = QStringLiteral("default"))
{
    return fixtureSong(itemId, QStringLiteral("subsonic"), serverId, sectionId);
}

} // namespace velorin::test
