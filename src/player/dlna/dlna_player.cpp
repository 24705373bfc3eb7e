#include "player/dlna/dlna_player.h"

#include "base/logging.h"
#include "base/task.h"
#include "cache/caching_proxy_control.h"

#include <QPointer>

namespace velorin {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

QList<OutputDevice> matchOutputDevices(const QList<DlnaRenderer>& renderers)
{
    QList<OutputDevice> out;
    for (const DlnaRenderer& r : renderers) {
        OutputDevice d;
        d.type = PlayerType::dlna;
        d.state = ConnectingState::disconnected;   // playback never moves to a renderer
        d.id = r.udn;
        d.name = r.name;
        out << d;
    }
    return out;
}

namespace {

MpvEngine::Options silentEngineOptions(MpvEngine::Options options)
{
    options.title = QStringLiteral("Velorin(DLNA)");
    options.extra.append(qMakePair(QByteArray("loop-file"), QByteArray("yes")));
    options.extra.append(qMakePair(QByteArray("loop-playlist"), QByteArray("no")));
    return options;
}

} // namespace

DlnaPlayer::DlnaPlayer(QueueControl& controller, const PlaybackSettings& settings, DlnaClient& client, Options options,
                       QObject* parent)
    : PlayerBackend(controller, settings, false, parent), m_client(client), m_options(std::move(options)),
      m_completionThrottle(1s, m_options.clock ? *m_options.clock : Clock::system())
{
    if (!m_options.timers)
        m_options.timers = qtRepeatingTimers();
    if (!m_options.streamUrl)
        m_options.streamUrl = queueItemStreamUrl;
    if (!m_options.castUrl) {
        m_options.castUrl = [this](const QueueItem& item, const DlnaRenderer&) -> QCoro::Task<QString> {
            co_return m_options.streamUrl(item);
        };
    }
    m_engine = std::make_unique<MpvEngine>(silentEngineOptions(m_options.engine));
    m_engine->setVolume(0);

    connect(&controller, &QueueControl::currentItemChanged, this, &DlnaPlayer::onItemChanged);
    connect(&client, &DlnaClient::renderersChanged, this, [this](const QList<DlnaRenderer>& renderers) {
        m_renderers = renderers;
        post(PlayerEvent::ofPlayableDevices(matchOutputDevices(renderers)));
    });
    connect(&client, &DlnaClient::connectionChanged, this, [this](bool) {
        post(PlayerEvent::ofPlayableDevices(playableDevices()));
    });
    connect(&client, &DlnaClient::castStateChanged, this, [this](DlnaCastState state) {
        m_castState = state;
        post(PlayerEvent::ofPlaying(state == DlnaCastState::playing));
        if (state == DlnaCastState::playing)
            spawn(updateProgressPolling(), QStringLiteral("dlna progress"));
    });
    m_pollTimer = m_options.timers(2s, [this] {
        if (m_castState == DlnaCastState::playing)
            spawn(updateProgressPolling(), QStringLiteral("dlna progress"));
    });
    m_countTimer = m_options.timers(200ms, [this] {
        if (m_castState == DlnaCastState::playing)
            updateProgressCounting();
    });
}

DlnaPlayer::~DlnaPlayer() = default;

QList<OutputDevice> DlnaPlayer::playableDevices() const
{
    return matchOutputDevices(m_renderers);
}

QCoro::Task<> DlnaPlayer::updateProgressPolling()
{
    QPointer<DlnaPlayer> guard(this);
    const std::optional<milliseconds> polled = co_await m_client.position();
    if (!guard)
        co_return;
    const milliseconds position = polled.value_or(0ms);
    const std::optional<QueueItem> item = controller().currentItem();
    const milliseconds duration = item ? std::chrono::duration_cast<milliseconds>(item->duration) : 0ms;
    if (std::chrono::duration_cast<std::chrono::seconds>(position) == std::chrono::duration_cast<std::chrono::seconds>(m_progress.position))
        co_return;
    m_progress = PlaybackProgress{position, 0ms, duration};
    if (position >= 1s && m_alignEnginePending) {
        m_alignEnginePending = false;
        m_engine->seek(double(position.count()) / 1000.0);
    }
    post(PlayerEvent::ofPosition(m_progress));
    post(PlayerEvent::ofPlaying(m_castState == DlnaCastState::playing));
}

void DlnaPlayer::updateProgressCounting()
{
    m_progress = m_progress.withPosition(m_progress.position + 200ms);
    post(PlayerEvent::ofPosition(m_progress));
    if (m_progress.duration > 0ms && m_progress.position >= m_progress.duration) {
        m_completionThrottle.throttle([this] { spawn([](QPointer<DlnaPlayer> self) -> QCoro::Task<> {
            if (self)
                co_await self->controller().skipToNext();
        }(this), QStringLiteral("dlna next song")); });
    }
}

void DlnaPlayer::onItemChanged(const std::optional<QueueItem>& item)
{
    if (!item || (m_castItemId && *m_castItemId == item->id))
        return;
    if (m_castState != DlnaCastState::playing)
        return;
    spawn(followItem(*item), QStringLiteral("dlna item change"));
}

QCoro::Task<> DlnaPlayer::followItem(QueueItem item)
{
    QPointer<DlnaPlayer> guard(this);
    co_await play();
    if (!guard)
        co_return;
    m_progress = PlaybackProgress{0ms, 0ms, std::chrono::duration_cast<milliseconds>(item.duration)};
    co_await updateProgressPolling();
}

QCoro::Task<> DlnaPlayer::play()
{
    QPointer<DlnaPlayer> guard(this);
    const std::optional<QueueItem> item = controller().currentItem();
    if (!item)
        co_return;
    if (m_castItemId && *m_castItemId == item->id) {
        // Resume: some renderers only wake with a second Play after a Pause.
        co_await m_client.play();
        if (!guard)
            co_return;
        co_await pause();
        if (!guard)
            co_return;
        co_await m_client.play();
    } else {
        m_castItemId = item->id;
        const std::optional<DlnaRenderer> renderer = m_client.connectedRenderer();
        if (!renderer) {
            logWarning("[dlna]未连接设备，无法投放");
        } else {
            const QString url = co_await m_options.castUrl(*item, *renderer);
            if (!guard)
                co_return;
            if (!url.isEmpty())
                co_await m_client.cast(url, item->title);
        }
    }
    if (!guard)
        co_return;
    co_await syncToQueue();
    if (!guard)
        co_return;
    m_engine->play();
    m_alignEnginePending = true;
}

QCoro::Task<> DlnaPlayer::pause()
{
    QPointer<DlnaPlayer> guard(this);
    co_await m_client.pause();
    if (guard)
        m_engine->pause();
}

QCoro::Task<> DlnaPlayer::togglePlayPause()
{
    if (m_castState == DlnaCastState::playing)
        co_await pause();
    else
        co_await play();
}

QCoro::Task<> DlnaPlayer::seek(milliseconds position)
{
    co_await m_client.setPosition(position);
}

QCoro::Task<> DlnaPlayer::fadeOut(bool)
{
    setVolume(0);
    co_return;
}

QCoro::Task<> DlnaPlayer::stop()
{
    co_await pause();
}

QCoro::Task<> DlnaPlayer::syncToQueue()
{
    const PlayQueue* queue = controller().queue();
    const std::optional<QueueItem> item = controller().currentItem();
    if (!queue || queue->items.isEmpty() || !item)
        co_return;
    m_engine->stop();
    MediaItem media;
    media.url = m_options.streamUrl(*item);
    media.extras.insert(QStringLiteral("audioInfo"), QVariant::fromValue(*item));
    m_engine->open(media, true);
    co_return;
}

} // namespace velorin
