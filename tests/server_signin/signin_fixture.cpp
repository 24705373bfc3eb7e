/*
 * Sets up and tears down the surroundings of a sign-in test: a preference store, reset settings,
 * scripted services and a manager loaded with an empty configuration. Much of this state is shared
 * by the whole process, so the constructor clears what an earlier test may have left. StateTrail
 * then records the model's state at each changed signal.
 */
#include "signin_fixture.h"

#include "base/network_state.h"
#include "server/sync/library_sync_service.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"

#include <QDir>

namespace velorin::test {

std::unique_ptr<MusicServiceConfig> emptyConfiguration()
{
    MusicServiceConfig::Identity identity{QStringLiteral("dev123"), QStringLiteral("Velorin"), QStringLiteral("1.0.0"),
                                          QStringLiteral("pc"), QStringLiteral("Linux"), QStringLiteral("pc")};
    return std::make_unique<MusicServiceConfig>(identity, std::nullopt, std::vector<std::shared_ptr<ServerConfig>>{});
}

SignInFixture::SignInFixture()
{
    PreferenceStore::instance().open(QDir(folder.support()).filePath(QStringLiteral("preferences.json")));
    GlobalSettings::instance().reset();
    registerScriptedServices();
    scriptForNewClients() = nullptr;
    config = emptyConfiguration();
    config->onChanged = [this] { ++configChanges; };
    manager = std::make_unique<MusicServiceManager>();
    manager->loadConfig(*config);
    NetworkState::instance().lastConnectionTime.reset();
    librarySyncService().syncId.reset();
}

SignInFixture::~SignInFixture()
{
    // A script may refer to local variables of the test that set it, so it must not outlive that
    // test.
    scriptForNewClients() = nullptr;
    manager.reset();
    config.reset();
    PreferenceStore::instance().close();
}

StateTrail::StateTrail(SignInModel& model)
{
    // The connection lasts as long as the model but writes into this trail, so the trail must stay
    // where it was built while signals can still arrive.
    QObject::connect(&model, &SignInModel::changed, &model, [this, &model] { states.append(model.loginState()); });
}

} // namespace velorin::test
