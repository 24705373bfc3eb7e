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
    // Every playlist of the mirror as "<label>: <entry>,<entry>…" in the order of the label;
    // both are SQL expressions over the playlist row l and the song row s of each entry.
    QStringList playlists(const QString& label, const QString& entry) const;
};

// Signs in to the server at `address` as the sign-in page does; whether it succeeded.
bool signInTo(MusicServerType kind, const QString& address, const QString& username, const QString& password);

} // namespace velorin::test
