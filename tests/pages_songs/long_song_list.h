#pragma once

#include "model/song.h"
#include "support/current_server_fixture.h"
#include "support/database_fixture.h"
#include "support/qml_test_view.h"

#include <QQuickItem>

#include <functional>
#include <memory>

namespace velorin::test {

// A library of many songs of the current server, and the program's window shell with its
// all-songs list opened from the sidebar. The list shows the newest first: row r holds song
// n - 1 - r.
class LongSongList {
public:
    // Stores `songs` songs ("s0" …, added in that order), each named by `name` when given, and
    // opens the list; false, with a test failure, when it does not come.
    bool open(int songs, const std::function<void(Song&, int)>& name = {});

    QmlTestView& view() { return *m_view; }
    QQuickItem* list() const { return m_list; }
    // The window and the server go before the database.
    void close();

private:
    std::unique_ptr<DatabaseFixture> m_database;
    std::unique_ptr<CurrentServerFixture> m_server;
    std::unique_ptr<QmlTestView> m_view;
    QQuickItem* m_list = nullptr;
};

} // namespace velorin::test
