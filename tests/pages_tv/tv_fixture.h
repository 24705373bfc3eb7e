#pragma once

#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "base/event_bus.h"
#include "pages/home/home_model.h"
#include "player/player_service.h"
#include "base/clock.h"
#include "support/answer_gate.h"
#include "support/current_server_fixture.h"
#include "support/qml_test_view.h"

#include <QKeyEvent>
#include <memory>

namespace velorin::test {

// The TV layout over a shell context of its own (router in TV mode, app models) and a home
// model whose data operations answer `albums` random albums and `songs` played songs.
struct TvFixture {
    explicit TvFixture(int albums = 6, int songs = 8, const char* locale = "en");
    ~TvFixture();

    bool loadShell(QSize size = {1280, 720});
    bool loadHome(QSize size = {1280, 720});

    QString focused() const;
    bool focusIn(const QString& objectName) const;
    void key(Qt::Key key);
    // The home rows are filled and the loads are over.
    bool settled() const;

    EventBus bus;
    PlayerService player;
    AppRouter router;
    CurrentServerFixture server;
    int albumCount;
    int songCount;
    ManualClock clock{QDateTime(QDate(2026, 3, 9), QTime(10, 0))};
    std::unique_ptr<HomeModel> home;
    std::unique_ptr<ShellContext> shell;
    std::unique_ptr<QmlTestView> view;
};

} // namespace velorin::test
