#include "player/mpv/local_player.h"

#include "base/event_bus.h"
#include "base/logging.h"
#include "base/secret_mask.h"
#include "base/task.h"
#include "model/app_localizations.h"
#include "player/queue/duration_log_text.h"
#include "player/queue/play_queue_controller.h"
#include "server/sync/connection_check.h"

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace velorin {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

constexpr auto kAudioInfo = "audioInfo";

milliseconds fromSeconds(double seconds)
{
    return milliseconds(qint64(std::llround(seconds * 1000.0)));
}

// A plain function rather than QCoro::sleepFor: clang 14 cannot compile coroutine templates
// (which land in COMDAT sections) under -fsanitize=undefined.
QCoro::Task<> delay(milliseconds ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

std::optional<QString> audioInfoId(const MediaItem& media)
{
    const QVariant info = media.extras.value(QLatin1String(kAudioInfo));
    if (!info.canConvert<QueueItem>())
        return std::nullopt;
    return info.value<QueueItem>().id;
}

} // namespace

OutputDevice localOutputDevice()
{
    OutputDevice device;
    device.type = PlayerType::local;
    device.state = ConnectingState::disconnected;
    device.id = QStringLiteral("local");
    device.name = QLocale().language() == QLocale::Chinese ? QStringLiteral("本机") : QStringLiteral("Current Device");
    return device;
}

LocalPlayer::LocalPlayer(QueueControl& controller, const PlaybackSettings& settings, AudioProxyControl& proxy,
                         Options options, QObject* parent)
    : PlayerBackend(controller, settings, options.allowMixing, parent)
    , m_proxy(proxy)
    , m_engine(std::make_unique<MpvEngine>(options.engine))
    , m_session(options.session)
    , m_showErrorToast(std::move(options.showErrorToast))
    , m_serverReachable(std::move(options.serverReachable))
    , m_fadeClock(options.fadeClock ? *options.fadeClock : SteadyClock::system())
    , m_restartWindow(options.restartWindow)
{
    if (!m_session) {
        m_ownSession = std::make_unique<AudioSession>();
        m_session = m_ownSession.get();
    }
    m_syncSoon.setSingleShot(true);
    m_syncSoon.setInterval(200);
    connect(&m_syncSoon, &QTimer::timeout, this, [this] { spawn(syncToQueue(), QStringLiteral("[player]同步播放列表")); });

    spawn(startUp(), QStringLiteral("[player]启动"));

    connect(&controller, &QueueControl::queueChanged, this, [this](const QList<QueueItem>& items) {
        spawn(onQueueChanged(items), QStringLiteral("[player]播放列表变化"));
    });
    connect(&controller, &QueueControl::currentItemChanged, this, [this](const std::optional<QueueItem>& item) {
        if (m_engine->isPlaying())
            spawn(play(), QStringLiteral("[player]播放"));
        else if (item && holdsOtherSong(*item))
            spawn(prepareCurrent(), QStringLiteral("[player]同步播放列表"));
        else if (item && m_engine->firstItem())
            takeSeekForNextSong();
    });
}

LocalPlayer::~LocalPlayer()
{
    cancelFade();
}

QCoro::Task<> LocalPlayer::startUp()
{
    connect(m_engine.get(), &MpvEngine::errorText, this, [this](const QString& text) {
        spawn(onErrorText(text), QStringLiteral("[player]播放异常"));
    });
    connect(m_engine.get(), &MpvEngine::audioDevicesChanged, this, [](const QList<AudioDevice>& devices) {
        logDebug(QStringLiteral("可用音频设备：") + describeAudioDevices(devices));
        appEventBus().fire(AudioDevicesChangedEvent{devices});
    });
    connect(m_engine.get(), &MpvEngine::audioDeviceChanged, this, [](const AudioDevice& device) {
        logDebug(QStringLiteral("当前音频设备：") + describeAudioDevice(device));
        appEventBus().fire(AudioDeviceChangedEvent{device});
    });
    connect(m_engine.get(), &MpvEngine::bufferingChanged, this, &LocalPlayer::onBuffering);
    connect(m_engine.get(), &MpvEngine::bufferedChanged, this, [this](double seconds) { m_buffered = seconds; });
    connect(m_engine.get(), &MpvEngine::durationChanged, this, [this](double seconds) {
        m_duration = seconds;
        if (seconds > 0) {
            m_unreadItemId.reset();
            m_reopeningItemId.reset();
        }
        post(PlayerEvent::ofDuration(fromSeconds(seconds)));
    });
    connect(m_engine.get(), &MpvEngine::playingChanged, this, [this](bool playing) { post(PlayerEvent::ofPlaying(playing)); });
    connect(m_engine.get(), &MpvEngine::positionChanged, this, [this](double seconds) {
        post(PlayerEvent::ofPosition({fromSeconds(std::max(seconds, 0.0)), fromSeconds(m_buffered), fromSeconds(m_duration)}));
    });
    connect(m_engine.get(), &MpvEngine::completedChanged, this, [this](bool completed) {
        spawn(onCompleted(completed), QStringLiteral("[player]播放完成"));
    });
    connect(m_engine.get(), &MpvEngine::playbackFailed, this, [this](const QString& reason) {
        spawn(onPlaybackFailed(reason), QStringLiteral("[player]播放异常"));
    });
    connect(m_engine.get(), &MpvEngine::outputFailed, this, &LocalPlayer::onOutputFailed);

    m_session->configure(allowMixing());
    connect(m_session, &AudioSession::becomingNoisy, this, [this] {
        logDebug("[player]耳机拔出，暂停播放");
        m_engine->pause();
    });

    // Move to where the restored queue stood; the seek waits for the first buffering to end.
    if (const PlayQueue* queue = controller().queue()) {
        logDebug("开始恢复播放列表");
        const milliseconds saved(queue->position);
        if (saved != 0ms && !queue->items.isEmpty()) {
            logDebug(QStringLiteral("恢复播放进度至: ") + durationLogText(saved));
            m_pendingSeek = saved;
        }
        spawn(syncToQueue(), QStringLiteral("[player]同步播放列表"));
    }
    co_return;
}

QCoro::Task<> LocalPlayer::onQueueChanged(QList<QueueItem> items)
{
    QPointer<LocalPlayer> self(this);
    if (items.isEmpty()) {
        co_await pause();
        if (!self)
            co_return;
    }
    m_syncSoon.start();
}

void LocalPlayer::onBuffering(bool buffering)
{
    logDebug(QStringLiteral("缓冲进度：") + (buffering ? QStringLiteral("true") : QStringLiteral("false")));
    if (buffering) {
        m_sawBuffering = true;
        return;
    }
    if (!m_sawBuffering)
        return;
    m_sawBuffering = false;
    if (m_pendingSeek) {
        m_engine->seek(double(m_pendingSeek->count()) / 1000.0);
        m_pendingSeek.reset();
    }
}

QCoro::Task<> LocalPlayer::play()
{
    QPointer<LocalPlayer> self(this);
    m_playRequested = true;
    const quint64 serial = ++m_playSerial;
    co_await playSteps();
    if (!self)
        co_return;
    // Only the first second after a start may restart the proxy.
    QTimer::singleShot(m_restartWindow, this, [this, serial] {
        if (serial == m_playSerial)
            m_playRequested = false;
    });
}

QCoro::Task<> LocalPlayer::playSteps()
{
    QPointer<LocalPlayer> self(this);
    // A stop (or a newer start) meanwhile ends this start before it plays.
    const quint64 serial = m_playSerial;
    const std::optional<QueueItem> item = controller().currentItem();
    if (!item) {
        m_startedItemId.reset();
        co_return;
    }
    // A stopped engine, or one whose song could not be read, has nothing to resume, so the
    // same song opens again.
    const bool sameSong = m_startedItemId == item->id && m_engine->firstItem().has_value();
    if (m_unreadItemId == item->id) {
        logInfo("[player]重新打开未能读取的歌曲");
        m_unreadItemId.reset();
        m_reopenStopped = false;
        m_reopeningItemId = item->id;
        m_reopenPending = true;
        m_startedItemId = item->id;
        m_autoPlay = true;
        co_await syncToQueue();
        if (!self)
            co_return;
    } else if (sameSong) {
        takeSeekForNextSong();
        if (m_engine->isPlaying())
            co_return;
    } else {
        m_startedItemId = item->id;
        m_autoPlay = true;
        co_await syncToQueue();
        if (!self)
            co_return;
    }

    const std::optional<FadePlan> plan = co_await settleFade();
    if (!self || !plan)
        co_return;
    co_await fadeDown(false);
    if (!self)
        co_return;
    const bool reopenStopped = std::exchange(m_reopenStopped, false);
    if (serial != m_playSerial || reopenStopped)
        co_return;
    if (!m_engine->isPlaying() && requestAudioFocus(true)) {
        logInfo("[player]开始播放");
        m_engine->play();
    }
    co_await fadeIn(plan->target, plan->step);
    if (!self)
        co_return;
    m_startedItemId = item->id;
}

QCoro::Task<> LocalPlayer::pause()
{
    QPointer<LocalPlayer> self(this);
    logInfo("[player]暂停播放");
    m_autoPlay = false;
    // a start still under way ends before it plays: the later press wins
    ++m_playSerial;
    m_playRequested = false;
    co_await fadeDown(true);
    if (!self)
        co_return;
    m_engine->pause();
}

QCoro::Task<> LocalPlayer::togglePlayPause()
{
    const PlayQueue* queue = controller().queue();
    if (!queue || queue->items.isEmpty())
        co_return;
    if (m_engine->isPlaying())
        co_await pause();
    else
        co_await play();
}

QCoro::Task<> LocalPlayer::seek(milliseconds position)
{
    logInfo(QStringLiteral("[player]跳转至：") + durationLogText(position));
    // Asked while the queue moves on (the song before fades out, or the next one is current but
    // not yet open): the song on its way takes it once it is open, as a seek into the song
    // before would be lost with it.
    const std::optional<QueueItem> current = controller().currentItem();
    if (m_leavingSong || (current && holdsOtherSong(*current))) {
        m_seekForNextSong = position;
        co_return;
    }
    m_engine->seek(double(position.count()) / 1000.0);
}

void LocalPlayer::takeSeekForNextSong()
{
    m_leavingSong = false;
    if (const std::optional<milliseconds> target = std::exchange(m_seekForNextSong, std::nullopt))
        m_engine->seek(double(target->count()) / 1000.0);
}

void LocalPlayer::setRate(double rate)
{
    logInfo(QStringLiteral("[player]设置播放速度：") + QString::number(rate));
    m_engine->setRate(rate);
}

void LocalPlayer::setVolume(double volume)
{
    m_engine->setVolume(std::clamp(volume, 0.0, 1.0) * 100.0);
}

QCoro::Task<> LocalPlayer::stop()
{
    logInfo("[player]停止播放");
    m_autoPlay = false;
    m_engine->stop();
    co_return;
}

void LocalPlayer::setAudioDevice(const AudioDevice& device)
{
    m_engine->setAudioDevice(device.name);
}

QList<OutputDevice> LocalPlayer::playableDevices() const
{
    return {localOutputDevice()};
}

milliseconds LocalPlayer::position() const
{
    // libmpv counts from the first packet's time, which may lie before zero (an encoder's delay).
    return fromSeconds(std::max(m_engine->position(), 0.0));
}

milliseconds LocalPlayer::duration() const
{
    return fromSeconds(m_engine->duration());
}

bool LocalPlayer::isPlaying() const
{
    return m_engine->isPlaying();
}

QCoro::Task<> LocalPlayer::startAudioProxy()
{
    co_await m_proxy.restart();
}

milliseconds LocalPlayer::fadeStep(qint64 remainingMs, double volume)
{
    const qint64 steps = qint64(std::llround(volume * 100.0));
    if (steps <= 0)
        return 0ms;
    return milliseconds(std::clamp<qint64>(remainingMs, 0, 350) / steps);
}

milliseconds LocalPlayer::currentFadeStep(double target) const
{
    // Right after an open libmpv may not know the duration yet: that is not "no time left".
    const milliseconds total = duration();
    const qint64 remaining = total > 0ms ? (total - position()).count() : 350;
    return fadeStep(remaining, target);
}

QCoro::Task<std::optional<LocalPlayer::FadePlan>> LocalPlayer::settleFade()
{
    QPointer<LocalPlayer> self(this);
    cancelFade();
    co_await delay(100ms);
    if (!self)
        co_return std::nullopt;
    const double target = effectiveVolume();
    co_return FadePlan{target, currentFadeStep(target)};
}

void LocalPlayer::cancelFade()
{
    if (m_fade)
        m_fade->done = true;
    m_fade.reset();
}

std::shared_ptr<LocalPlayer::Fade> LocalPlayer::beginFade()
{
    m_fade = std::make_shared<Fade>();
    return m_fade;
}

bool LocalPlayer::fadeLive(const std::shared_ptr<Fade>& fade) const
{
    return !fade->done && m_fade == fade;
}

QCoro::Task<> LocalPlayer::fadeOut(bool fadeWhenPlaying)
{
    m_leavingSong = true;
    co_await fadeDown(fadeWhenPlaying);
}

QCoro::Task<> LocalPlayer::fadeDown(bool fadeWhenPlaying)
{
    QPointer<LocalPlayer> self(this);
    if (!(fadeWhenPlaying && m_engine->isPlaying())) {
        setVolume(0.0);
        co_return;
    }
    const std::optional<FadePlan> plan = co_await settleFade();
    if (!self || !plan)
        co_return;
    const auto fade = beginFade();
    // One volume level per step, read off the clock rather than counted in timer ticks: on a
    // busy machine the ticks come late, and the fade still ends after its duration.
    const int top = int(std::lround(plan->target * 100.0));
    const milliseconds step = plan->step;
    const milliseconds start = m_fadeClock.now();
    int shown = -1;
    for (;;) {
        if (!fadeLive(fade))
            co_return;
        const milliseconds elapsed = m_fadeClock.now() - start;
        const int level = step > 0ms ? int(std::max<qint64>(0, top - elapsed / step)) : 0;
        if (level != shown) {
            shown = level;
            setVolume(level / 100.0);
        }
        if (level == 0)
            break;
        co_await delay(std::max(1ms, step - elapsed % step));
        if (!self)
            co_return;
    }
    fade->done = true;
    if (m_fade == fade)
        m_fade.reset();
}

void LocalPlayer::applyVolumeSetting()
{
    // A fade-in heads for the volume it started with; the user's new level wins over it.
    // A fade-out goes on: it ends in silence, and the next fade-in reads the new level.
    if (m_fade && m_fade->rising)
        cancelFade();
    else if (m_fade)
        return;
    setVolume(effectiveVolume());
}

QCoro::Task<> LocalPlayer::fadeIn(double target, milliseconds step)
{
    QPointer<LocalPlayer> self(this);
    const auto fade = beginFade();
    fade->rising = true;
    const int top = int(std::lround(target * 100.0));
    for (int level = 1; level <= top; ++level) {
        if (!fadeLive(fade))
            co_return;
        setVolume(level / 100.0);
        co_await delay(step);
        if (!self)
            co_return;
    }
    if (fadeLive(fade) && top / 100.0 != target)
        setVolume(target);
    fade->done = true;
    if (m_fade == fade)
        m_fade.reset();
}

bool LocalPlayer::requestAudioFocus(bool requested)
{
    if (!requested)
        return false;
    if (!m_session->isConfigured())
        m_session->configure(false);
    const bool granted = m_session->activate();
    if (!granted)
        logWarning("获取音频焦点失败");
    return granted;
}

QCoro::Task<> LocalPlayer::syncToQueue()
{
    QPointer<LocalPlayer> self(this);
    if (!m_proxy.isRunning()) {
        co_await startAudioProxy();
        if (!self)
            co_return;
    }
    const PlayQueue* queue = controller().queue();
    if (!queue || queue->items.isEmpty())
        co_return;
    const std::optional<QueueItem> item = queue->currentItem();
    if (!item)
        co_return;

    bool open = true;
    milliseconds restore = 0ms;
    if (const std::optional<MediaItem> loaded = m_engine->firstItem()) {
        if (audioInfoId(*loaded) == item->id) {
            open = false;
            restore = position();
        }
    }
    if (open || m_reopenPending) {
        logDebug(QStringLiteral("[player]同步播放列表:") + (m_autoPlay ? QStringLiteral("true") : QStringLiteral("false")));
        if (m_engine->isPlaying())
            m_engine->stop();
        const bool playOnOpen = requestAudioFocus(m_autoPlay || m_reopenPending);
        if (playOnOpen) {
            co_await fadeDown(false);
            if (!self)
                co_return;
        }
        MediaItem media = m_proxy.mediaForItem(*item);
        media.extras.insert(QLatin1String(kAudioInfo), QVariant::fromValue(*item));
        m_engine->open(media, playOnOpen);
        if (open) {
            // Until libmpv has read the new song, the views show its start (or where a seek on
            // its way puts it) and its listed length, not where the song before stood.
            m_buffered = 0.0;
            m_duration = double(item->duration.count());
            post(PlayerEvent::ofDuration(item->duration));
            post(PlayerEvent::ofPosition({m_seekForNextSong.value_or(0ms), 0ms, item->duration}));
        }
    }
    if (m_reopenPending) {
        m_reopenPending = false;
        if (restore != 0ms) {
            logDebug(QStringLiteral("[player]恢复播放进度至: ") + durationLogText(restore));
            m_engine->seek(double(restore.count()) / 1000.0);
        }
    }
    takeSeekForNextSong();
}

QCoro::Task<> LocalPlayer::onCompleted(bool completed)
{
    QPointer<LocalPlayer> self(this);
    post(PlayerEvent::ofTrackCompleted(completed));
    if (!completed)
        co_return;
    const std::optional<QueueItem> current = controller().currentItem();
    logDebug(QStringLiteral("[player]播放完成，当前歌曲：") + (current ? current->title : QString()));
    if (m_engine->isPlaying()) {
        m_autoPlay = false;
        m_engine->pause();
    }
    const bool moved = co_await controller().skipToNext();
    if (!self || !moved)
        co_return;
    logDebug("[player]自动播放下一首");
    m_autoPlay = true;
    co_await play();
}

QCoro::Task<> LocalPlayer::onPlaybackFailed(QString reason)
{
    QPointer<LocalPlayer> self(this);
    const std::optional<QueueItem> current = controller().currentItem();
    const QString title = current ? current->title : QString();
    logError(QStringLiteral("播放异常：") + maskSecrets(reason) + (title.isEmpty() ? QString() : QStringLiteral(" (") + title + QLatin1Char(')')));
    const bool wasPlaying = m_engine->isPlaying() || m_playRequested;
    // With its server gone every later song would fail the same way: stop here, with one
    // message, rather than walk the queue failing each.
    bool reachable = true;
    if (current && m_serverReachable)
        reachable = co_await m_serverReachable(*current);
    if (!self)
        co_return;
    if (!reachable) {
        logError(QStringLiteral("服务器无法连接，停止播放"));
        m_reopeningItemId.reset();
        // a Play asked while the server was being asked counts
        const bool playing = wasPlaying || m_engine->isPlaying() || m_playRequested;
        if (!playing)
            m_unreadItemId = current->id;  // a later Play opens it again, and says so then
        stopOnFailedSong(playing, current->duration);
        if (playing && m_showErrorToast)
            m_showErrorToast(serverUnreachableText());
        co_return;
    }
    if (m_showErrorToast)
        m_showErrorToast(title.isEmpty() ? reason : title + QStringLiteral(": ") + reason);
    // A song that was playing goes on with the queue, as at the end of a song, instead of staying
    // at 0:00. One only prepared (a restored queue whose server cannot be reached) keeps its place
    // and position: nobody asked it to play, and moving on would lose where the user was.
    if (current && m_reopeningItemId == current->id) {
        // Asked to play, opened again, failed again: stopped, in its place, with the message above.
        m_reopeningItemId.reset();
        m_reopenStopped = true;
        m_autoPlay = false;
        m_startedItemId.reset();
        logInfo("[player]停止播放");
        m_engine->pause();
        m_engine->stop();
        co_return;
    }
    if (!wasPlaying) {
        if (current)
            m_unreadItemId = current->id;
        co_return;
    }
    const bool moved = co_await controller().skipToNext();
    if (!self || !moved)
        co_return;
    m_autoPlay = true;
    co_await play();
}

void LocalPlayer::stopOnFailedSong(bool wasPlaying, std::chrono::milliseconds duration)
{
    m_autoPlay = false;
    m_playRequested = false;
    ++m_playSerial;
    cancelFade();
    if (!wasPlaying)
        return;  // a restored song only prepared keeps where it stood
    // The song stays current; a later Play (or the next start) opens it again from the start,
    // not where the song before it had got to.
    m_startedItemId.reset();
    if (auto* queue = dynamic_cast<PlayQueueController*>(&controller()); queue && queue->mutableQueue())
        queue->mutableQueue()->position = 0;
    m_engine->pause();
    m_engine->stop();
    post(PlayerEvent::ofPlaying(false));
    post(PlayerEvent::ofPosition({std::chrono::milliseconds(0), std::chrono::milliseconds(0), duration}));
}

void LocalPlayer::onOutputFailed(const QString& reason)
{
    const std::optional<QueueItem> current = controller().currentItem();
    logError(QStringLiteral("[player]无法打开音频输出，停止播放：") + reason);
    m_reopeningItemId.reset();
    const bool playing = m_engine->isPlaying() || m_playRequested;
    if (!current)
        return;
    if (!playing)
        m_unreadItemId = current->id;   // prepared only: a later Play tries the output again
    stopOnFailedSong(playing, current->duration);
    if (playing && m_showErrorToast)
        m_showErrorToast(noAudioOutputText());
}

QCoro::Task<> LocalPlayer::prepareCurrent()
{
    // Paused, the song that became current opens paused: a seek then moves it, not the song
    // before, and its own duration shows. Nobody asked it to play, whatever a start before left.
    m_autoPlay = false;
    co_await syncToQueue();
}

bool LocalPlayer::holdsOtherSong(const QueueItem& item) const
{
    const std::optional<MediaItem> loaded = m_engine->firstItem();
    return loaded && audioInfoId(*loaded) != item.id;
}

QString noAudioOutputText()
{
    return appLocalizations().pick(QStringLiteral("No audio output could be opened: playback stopped"),
                                   QStringLiteral("无法打开音频输出，已停止播放"));
}

QCoro::Task<> LocalPlayer::onErrorText(QString text)
{
    QPointer<LocalPlayer> self(this);
    // libmpv's texts name the URL, which carries credentials.
    logError(QStringLiteral("播放异常：") + maskSecrets(text));
    if (!m_playRequested || !text.endsWith(QStringLiteral("Connection refused")))
        co_return;
    logError("代理服务异常，重启代理服务");
    m_playRequested = false;
    co_await startAudioProxy();
    if (!self)
        co_return;
    m_reopenPending = true;
    co_await syncToQueue();
    if (!self)
        co_return;
    const std::optional<FadePlan> plan = co_await settleFade();
    if (!self || !plan)
        co_return;
    co_await fadeIn(plan->target, plan->step);
}

} // namespace velorin
