#pragma once

#include "sync_fixture.h"

namespace velorin::test {

// The real Subsonic, Navidrome, Jellyfin and Emby clients, a fresh database and store, and an empty
// configuration on the process's manager: the state of a first start, ready to sign in.
struct FirstStartFixture {
    FirstStartFixture();
    ~FirstStartFixture();

    TempAppFolder folder;
    std::shared_ptr<Database> db;
    std::unique_ptr<MusicServiceConfig> config;

    qint64 count(const QString& table) const;
    SqlRows rows(const QString& sql) const;
};

} // namespace velorin::test
