#pragma once

#include "server/config/music_service_config.h"
#include "server/music_service_manager.h"
#include "server/signin/sign_in_model.h"
#include "server_sync/scripted_music_service.h"
#include "support/log_capture.h"
#include "support/temp_app_folder.h"

#include <QList>

#include <memory>

namespace velorin::test {

// A temporary store, default settings, an empty configuration on a manager of its own, and
// scripted clients for every kind.
struct SignInFixture {
    SignInFixture();
    ~SignInFixture();

    TempAppFolder folder;
    std::unique_ptr<MusicServiceConfig> config;
    std::unique_ptr<MusicServiceManager> manager;
    int configChanges = 0;
};

// The states a model passes through, in order.
struct StateTrail {
    explicit StateTrail(SignInModel& model);
    QList<LoginState> states;
};

std::unique_ptr<MusicServiceConfig> emptyConfiguration();

} // namespace velorin::test
