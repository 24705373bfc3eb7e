#include "lyrics/desktop_lyric/desktop_lyric_sync.h"

#include <QPointer>

#include "base/app_events.h"
#include "base/logging.h"
#include "lyrics/desktop_lyric/overlay_process.h"
#include "model/app_localizations.h"
#include "player/player_service.h"
#include "player/queue_control.h"
#include "settings/global_settings.h"

#include <QCoreApplication>

namespace velorin {

namespace {

constexpr std::chrono::milliseconds kIdleClose{3000};
// An overlay that keeps failing to come up is not started again at every line.
constexpr int kMaxFailedStarts = 3;

} // namespace

DesktopLyricEnvironment DesktopLyricEnvironment::programDefaults()
{
    DesktopLyricEnvironment env;
    env.playerSettings = [] { return GlobalSettings::instance().player; };
    env.chinese = [] { return appLocalizations().isChinese(); };
    env.timers = qtRepeatingTimers();
    return env;
}

DesktopLyricSync::DesktopLyricSync(PlayerService& player, OverlayWindow& overlay, EventBus& bus,
                                   DesktopLyricEnvironment env, QObject* parent)
    : QObject(parent), m_player(player), m_overlay(overlay), m_env(std::move(env))
{
    connect(&player, &PlayerService::lyricLineChanged, this, &DesktopLyricSync::onLyricLine);
    connect(&player, &PlayerService::playingChanged, this, &DesktopLyricSync::onPlaying);
    // A song without lyrics posts no line: the overlay learns of the new song from the queue.
    connect(&player, &PlayerService::currentItemChanged, this, [this] {
        if (enabled())
            sendCurrentLine();
    });
    m_lifecycle = bus.on<AppLifecycleEvent>(this, [this](const AppLifecycleEvent& e) { onLifecycle(e.state); });
    QPointer<DesktopLyricSync> self(this);
    m_overlay.setEndedHandler([self](bool ran) {
        if (self)
            self->onOverlayEnded(ran);
    });
}

// The handler guards itself: the program's overlay outlives its sync only by its own teardown.
DesktopLyricSync::~DesktopLyricSync() = default;

bool DesktopLyricSync::enabled() const
{
    return m_env.playerSettings && m_env.playerSettings().enableDesktopLyric;
}

bool DesktopLyricSync::playing() const
{
    PlayerBackend* backend = nullptr;
    try {
        backend = m_player.activePlayer();
    } catch (const std::exception&) {
        backend = nullptr;
    }
    return backend && backend->isPlaying();
}

QString DesktopLyricSync::titleArtist() const
{
    const QueueControl* controller = m_player.queueController();
    const std::optional<QueueItem> item = controller ? controller->currentItem() : std::nullopt;
    if (!item)
        return {};
    if (!item->title.isEmpty() && !item->artist.isEmpty())
        return item->title + QStringLiteral(" - ") + item->artist;
    return item->title.isEmpty() ? item->artist : item->title;
}

bool DesktopLyricSync::turnOnDesktopLyric()
{
    // asked anew: an overlay that kept failing to come up gets its tries again
    if (!m_overlayShown)
        m_failedStarts = 0;
    return openOverlay();
}

bool DesktopLyricSync::openOverlay()
{
    if (!m_overlay.checkPermission())
        return false;
    if (!m_overlayShown) {
        const bool chinese = m_env.chinese && m_env.chinese();
        m_overlay.show(chinese ? QStringLiteral("桌面歌词已开启") : QStringLiteral("Desktop lyrics are turned on"));
        m_overlayShown = true;
        m_reopen = false;
        DesktopLyricState state;
        state.isPlaying = playing();
        state.inSettingPage = m_inSettingPage;
        state.inBackground = m_inBackground;
        if (state.isPlaying)
            state.firstLine = titleArtist();
        state.useLastLyric = false;
        state.playerSettings = m_env.playerSettings ? m_env.playerSettings() : PlayerSettings{};
        sendDesktopLyricState(state);
    }
    return true;
}

void DesktopLyricSync::restoreAtStart(bool windowInFront)
{
    // The switch left on needs no visit to Settings: the rules bring the overlay up the first
    // time the window is out of sight while something plays. A window that starts out of sight
    // had no change of state to say so.
    if (windowInFront)
        return;
    m_inBackground = true;
    if (enabled() && playing())
        turnOnDesktopLyric();
}

void DesktopLyricSync::closeDesktopLyric(bool force)
{
    // the previewing settings page keeps it, unless the window goes out of sight with nothing playing
    if (m_inSettingPage && !force)
        return;
    if (m_overlayShown) {
        m_overlay.close();
        m_overlayShown = false;
    }
    m_reopen = false;
    m_failedStarts = 0;
}

void DesktopLyricSync::sendDesktopLyricState(const DesktopLyricState& state)
{
    if (m_overlayShown)
        m_overlay.send(state.toJsonText());
}

void DesktopLyricSync::setInSettingPage(bool open)
{
    m_inSettingPage = open;
    if (open) {
        if (enabled())
            turnOnDesktopLyric();
    } else {
        closeDesktopLyric();
    }
}

void DesktopLyricSync::onOverlayEnded(bool ran)
{
    if (!m_overlayShown)
        return;
    m_overlayShown = false;
    m_failedStarts = ran ? 0 : m_failedStarts + 1;
    m_reopen = m_failedStarts < kMaxFailedStarts;
    if (!m_reopen)
        logError(QStringLiteral("桌面歌词多次启动失败，不再重启"));
}

bool DesktopLyricSync::shouldShow() const
{
    // In front of the main window only the previewing settings page shows it.
    return enabled() && (m_inSettingPage || (m_inBackground && playing()));
}

void DesktopLyricSync::onLyricLine(const std::optional<CurrentLyricLine>& line)
{
    m_lastLine = line;
    if (!enabled())
        return;
    if (m_reopen && !m_overlayShown && shouldShow())
        openOverlay();
    sendLine(line);
}

void DesktopLyricSync::sendCurrentLine()
{
    const QueueControl* controller = m_player.queueController();
    const std::optional<QueueItem> item = controller ? controller->currentItem() : std::nullopt;
    // a line of the song before is no line of this one
    if (m_lastLine && (!item || m_lastLine->songId != item->id))
        m_lastLine.reset();
    sendLine(m_lastLine);
}

void DesktopLyricSync::sendLine(const std::optional<CurrentLyricLine>& line)
{
    const PlayerSettings settings = m_env.playerSettings();
    DesktopLyricState state;
    const bool hasLine = line && line->index >= 0;
    if (hasLine) {
        if (settings.desktopLyricDisplayType == DesktopLyricDisplayType::doubleLine)
            state.secondLine = line->next;
        else if (settings.desktopLyricDisplayType == DesktopLyricDisplayType::singleLineWithTranslation)
            state.secondLine = line->translation;
    }
    state.isPlaying = playing();
    state.inSettingPage = m_inSettingPage;
    state.inBackground = m_inBackground;
    const bool hasText = hasLine && line->text && !line->text->isEmpty();
    state.firstLine = hasText ? *line->text : titleArtist();
    state.useLastLyric = false;
    sendDesktopLyricState(state);
}

void DesktopLyricSync::onPlaying()
{
    if (!enabled())
        return;
    const bool now = playing();
    if (now == m_lastPlayState)
        return;
    m_lastPlayState = now;
    if (!now) {
        DesktopLyricState state;
        state.isPlaying = false;
        state.inSettingPage = m_inSettingPage;
        state.inBackground = m_inBackground;
        state.useLastLyric = true;
        sendDesktopLyricState(state);
        if (m_env.timers) {
            m_idle = m_env.timers(kIdleClose, [this] {
                m_idle.reset();
                idleCheck();
            });
        }
    } else {
        const bool wasShown = m_overlayShown;
        if (m_inBackground)
            turnOnDesktopLyric();
        // an overlay already up learns what plays now (one just opened was told so): its line,
        // or its title and artist when it has no lyric
        if (wasShown)
            sendCurrentLine();
    }
}

void DesktopLyricSync::idleCheck()
{
    if (playing())
        return;
    if (m_inBackground)
        closeDesktopLyric();
}

void DesktopLyricSync::onLifecycle(const QString& state)
{
    m_inBackground = state == QLatin1String("AppLifecycleState.paused") || state == QLatin1String("AppLifecycleState.inactive");
    if (!enabled())
        return;
    if (state == QLatin1String("AppLifecycleState.resumed")) {
        if (m_inSettingPage)
            turnOnDesktopLyric();
        else
            closeDesktopLyric();
    } else if (state == QLatin1String("AppLifecycleState.paused")) {
        if (playing())
            turnOnDesktopLyric();
        else
            closeDesktopLyric(true);
    }
}

namespace {
QPointer<DesktopLyricSync> g_programSync;
} // namespace

DesktopLyricSync* programDesktopLyricSync()
{
    return g_programSync.data();
}

void startDesktopLyricSync(OverlayProcess::KeepClearSource keepClear)
{
    static DesktopLyricSync* sync = nullptr;
    if (sync)
        return;
    auto* overlay = new OverlayProcess({}, QCoreApplication::instance(), std::move(keepClear));
    sync = new DesktopLyricSync(PlayerService::instance(), *overlay, appEventBus(),
                                DesktopLyricEnvironment::programDefaults(), overlay);
    g_programSync = sync;
}

void restoreDesktopLyric(bool windowInFront)
{
    if (DesktopLyricSync* sync = programDesktopLyricSync())
        sync->restoreAtStart(windowInFront);
}

} // namespace velorin
