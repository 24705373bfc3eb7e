/*
 * Joins the back-ends and the queue controller to one stream of events. A back-end's event enters
 * through forward, which holds back playing, duration and position reports of back-ends that are
 * not the current one, and leaves through post, which emits the general signal and then the typed
 * one. The controller's current item takes a shorter way, straight to post. The sleep timer hangs
 * on the same item change, because a stop can wait for the song to end.
 */
#include "player/player_service.h"

#include "base/event_bus.h"
#include "base/logging.h"
#include "base/task.h"
#include "player/playback_settings.h"
#include "base/app_events.h"

#include <stdexcept>

namespace velorin {

PlayerService::PlayerService(const Clock& clock, RepeatingTimerFactory timers, QObject* parent)
    : QObject(parent), m_clock(clock), m_timers(std::move(timers))
{
}

PlayerService::~PlayerService()
{
    // back-ends refer to the controller; they go first
    m_players.clear();
    m_ownedPlayers.clear();
}

PlayerService& PlayerService::instance()
{
    // Allocated once and not deleted, so its destructor does not run among the static objects at
    // program exit.
    static PlayerService* service = new PlayerService();
    return *service;
}

void PlayerService::setQueueController(std::unique_ptr<QueueControl> controller)
{
    // The forwarder belongs to the old controller, so installControllerItemForwarder has to be
    // called again after a change of controller.
    disconnect(m_itemForwarder);
    m_controller = std::move(controller);
}

void PlayerService::setSettings(std::shared_ptr<const PlaybackSettings> settings)
{
    m_settings = std::move(settings);
}

void PlayerService::addPlayer(PlayerType type, std::unique_ptr<PlayerBackend> backend)
{
    PlayerBackend* raw = backend.get();
    m_ownedPlayers.push_back(std::move(backend));
    m_players.append({type, raw});
    // The type is captured with the connection because the event itself does not say which
    // back-end sent it.
    connect(raw, &PlayerBackend::playerEvent, this, [this, type](const PlayerEvent& e) { forward(type, e); });
}

void PlayerService::installControllerItemForwarder()
{
    if (!m_controller)
        throw std::logic_error("the queue controller is not set");
    // Dropping the earlier connection first keeps a second call from posting each item twice.
    disconnect(m_itemForwarder);
    m_itemForwarder = connect(m_controller.get(), &QueueControl::currentItemChanged, this,
                              [this](const std::optional<QueueItem>& item) {
                                  post(PlayerEvent::ofAudioInfo(item));
                                  // The awaited song has ended once another item arrives. An empty
                                  // item does not trigger the stop.
                                  if (item && sleepTimer().stopAfterSong())
                                      stopBySleepTimer();
                              });
}

PlayerBackend* PlayerService::activePlayer(std::optional<PlayerType> type) const
{
    if (!m_ready)
        return nullptr;
    const PlayerType wanted = type.value_or(m_currentPlayerType);
    // The first back-end registered under a type wins.
    for (const auto& [t, backend] : m_players) {
        if (t == wanted)
            return backend;
    }
    throw std::invalid_argument("no player of type " + enumName(wanted).toStdString());
}

QList<OutputDevice> PlayerService::mergedPlayableDevices() const
{
    QList<OutputDevice> devices;
    for (const auto& [type, backend] : m_players)
        devices += backend->playableDevices();
    return devices;
}

void PlayerService::forward(PlayerType type, const PlayerEvent& e)
{
    const bool active = type == m_currentPlayerType;
    switch (e.type) {
    case PlayerEventType::playing:
        if (active && e.playing) {
            logDebug(QStringLiteral("播放状态: ") + (*e.playing ? QStringLiteral("true") : QStringLiteral("false")));
            post(e);
            if (m_saveQueueSoon)
                m_saveQueueSoon();
        }
        break;
    case PlayerEventType::duration:
        if (active)
            post(e);
        break;
    case PlayerEventType::position:
        if (active && e.position) {
            post(e);
            if (m_lyricLineUpdater)
                m_lyricLineUpdater(*e.position);
        }
        break;
    case PlayerEventType::trackCompleted:
        post(e);
        break;
    case PlayerEventType::playableDevices:
        // The event's own list covers one back-end, so it is replaced by the merged list;
        // listeners can then take what they get as complete.
        post(PlayerEvent::ofPlayableDevices(mergedPlayableDevices()));
        break;
    default:
        // a back-end has no business posting the controller's or the lyric's events
        break;
    }
}

void PlayerService::post(const PlayerEvent& e)
{
    // The general signal goes out before the typed one, so its directly connected listeners run
    // first. Queue events have no typed signal.
    emit playerEvent(e);
    switch (e.type) {
    case PlayerEventType::position:
        if (e.position)
            emit progressChanged(*e.position);
        break;
    case PlayerEventType::audioInfo:
        emit currentItemChanged(e.audioInfo);
        break;
    case PlayerEventType::duration:
        if (e.duration)
            emit durationChanged(*e.duration);
        break;
    case PlayerEventType::playing:
        if (e.playing)
            emit playingChanged(*e.playing);
        break;
    case PlayerEventType::trackCompleted:
        if (e.trackCompleted)
            emit trackCompleted(*e.trackCompleted);
        break;
    case PlayerEventType::playableDevices:
        emit playableDevicesChanged(e.playableDevices.value_or(QList<OutputDevice>{}));
        break;
    case PlayerEventType::lyricLine:
        emit lyricLineChanged(e.lyricLine);
        break;
    case PlayerEventType::queue:
        break;
    }
}

SleepTimer& PlayerService::sleepTimer()
{
    if (!m_sleepTimer) {
        SleepTimer::Hooks hooks;
        hooks.waitForSongEnd = [this] {
            PlayerBackend* player = activePlayer();
            // Without settings, before the service is ready, or while paused, there is no song end
            // to wait for.
            return m_settings && m_settings->stopWhenSongFinished() && player && player->isPlaying();
        };
        hooks.stop = [this] { stopBySleepTimer(); };
        m_sleepTimer = std::make_unique<SleepTimer>(m_clock, m_timers, std::move(hooks));
    }
    return *m_sleepTimer;
}

void PlayerService::stopBySleepTimer()
{
    logInfo("自动停止播放");
    if (PlayerBackend* player = activePlayer())
        spawn(player->pause(), QStringLiteral("sleep timer pause"));
    // Cleared without waiting for the pause to finish; left set, the flag would pause playback
    // again at the next item.
    sleepTimer().setStopAfterSong(false);
    appEventBus().fire(SleepTimerTickEvent{});
}

} // namespace velorin
