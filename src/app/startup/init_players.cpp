/*
 * Turns a bare PlayerService into a working one: settings and queue controller where they are
 * missing, the saved queue, the local and optional DLNA players, then the ready mark and the
 * objects that follow playback. The work is a coroutine that can pause while the service is
 * destroyed or another call completes, so it checks again after its awaits. Callers plug in their
 * own parts through InitPlayersOptions.
 */
#include "app/startup/init_players.h"

#include "base/logging.h"
#include "cache/caching_proxy_control.h"
#include "components/toast/toasts.h"
#include "player/global_playback_settings.h"
#include "player/player_service.h"
#include "player/queue/long_audio_progress_watcher.h"
#include "player/queue/play_queue_controller.h"
#include "server/sync/connection_check.h"
#include "settings/global_settings.h"

#include <QPointer>

namespace velorin {

namespace {

// Keeps the proxy alive as a child of its player, so it goes only after the player's own
// destructor, which may still stop a stream through it.
class ProxyKeeper : public QObject {
public:
    ProxyKeeper(std::unique_ptr<AudioProxyControl> proxy, QObject* parent) : QObject(parent), m_proxy(std::move(proxy)) {}
    AudioProxyControl& proxy() { return *m_proxy; }

private:
    std::unique_ptr<AudioProxyControl> m_proxy;
};

} // namespace

LocalPlayer::Options programLocalPlayerOptions(LocalPlayer::Options options)
{
    // The setting replaces whatever the caller gave for mixing, while the two hooks below are
    // filled in only when empty.
    options.allowMixing = GlobalSettings::instance().personalization.allowPlayWithOtherApps;
    if (!options.showErrorToast)
        options.showErrorToast = [](const QString& message) { showErrorToast(message); };
    if (!options.serverReachable)
        options.serverReachable = [](const QueueItem& item) { return isServerReachable(item.serverId); };
    return options;
}

InitPlayersOptions& initPlayersOptions()
{
    static InitPlayersOptions options;
    return options;
}

QCoro::Task<> initPlayers()
{
    // The options parameter is taken by value, so the shared options are copied and the move out
    // of options.local leaves them intact for a later call.
    return initPlayers(PlayerService::instance(), initPlayersOptions());
}

QCoro::Task<> initPlayers(PlayerService& service, InitPlayersOptions options)
{
    if (service.ready())
        co_return;
    QPointer<PlayerService> guard(&service);
    if (!service.settings())
        service.setSettings(std::make_shared<GlobalPlaybackSettings>());
    // Null both when there is no controller and when it is of another type; in either case a new
    // one is installed.
    auto* controller = dynamic_cast<PlayQueueController*>(service.queueController());
    if (!controller)
        controller = &installPlayQueueController(service);
    QPointer<PlayQueueController> controllerGuard(controller);

    service.installControllerItemForwarder();
    co_await controller->restoreSavedQueue();
    // During the restore the service or the controller may have gone, or a second call may have
    // finished first; going on would then use a dead object or add the players twice.
    if (!guard || !controllerGuard || service.ready())
        co_return;

    std::unique_ptr<AudioProxyControl> proxy =
        options.makeProxy ? options.makeProxy() : std::make_unique<CachingProxyControl>();
    options.local = programLocalPlayerOptions(std::move(options.local));
    // The player needs the proxy in its constructor, so the keeper is made first without a parent
    // and handed to the player once that exists.
    auto* keeper = new ProxyKeeper(std::move(proxy), nullptr);
    auto local = std::make_unique<LocalPlayer>(*controller, *service.settings(), keeper->proxy(), options.local);
    keeper->setParent(local.get());
    service.addPlayer(PlayerType::local, std::move(local));
    if (options.makeDlnaPlayer) {
        if (auto dlna = options.makeDlnaPlayer(*controller))
            service.addPlayer(PlayerType::dlna, std::move(dlna));
    }

    // From here on another initPlayers call returns at its first test, even while the media
    // session below is still being set up.
    service.setReady();
    if (options.createPlaybackTracker)
        options.createPlaybackTracker(service);
    if (options.setUpMediaSession) {
        co_await options.setUpMediaSession(service);
        if (!guard)
            co_return;
    }
    new LongAudioProgressWatcher(service, {}, &service);
}

} // namespace velorin
