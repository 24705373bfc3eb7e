/*
 * Publishes the bridge on the session bus as an MPRIS player. Incoming calls reach the adaptors,
 * which check their arguments and pass commands to the bridge, where the tasks are started with
 * spawn(). Outgoing, a bridge or volume signal leads to sendChanges(), which compares a fresh
 * property map with the last one and sends only the differences. Nothing is sent until
 * registerOnBus() has succeeded.
 */
#include "app/media_session/mpris_service.h"

#include "app/media_session/media_session_bridge.h"
#include "app/media_session/mpris_adaptors.h"
#include "base/app_events.h"
#include "base/logging.h"
#include "base/task.h"
#include "player/playback_rate.h"
#include "player/player_service.h"
#include "settings/global_settings.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>

namespace velorin {

using std::chrono::milliseconds;

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

qlonglong toMicroseconds(milliseconds ms) { return qlonglong(ms.count()) * 1000; }

// Looks at the published buttons rather than the live queue, so the answer changes only once the
// bridge has refreshed its state.
bool hasControl(const MediaSessionBridge& bridge, MediaAction action)
{
    for (const MediaControl& c : bridge.playbackState().controls) {
        if (c.action == action)
            return true;
    }
    return false;
}

std::optional<QueueItem> currentItem(const MediaSessionBridge& bridge)
{
    const QueueControl* controller = bridge.player().queueController();
    return controller ? controller->currentItem() : std::nullopt;
}

} // namespace

// The id "a1" has the UTF-8 bytes 61 31 and becomes "/org/velorin/track/t6131". The leading "t"
// keeps the last path element non-empty even for an empty id, as D-Bus does not allow a path to
// end in a slash.
QDBusObjectPath mprisTrackId(const QString& itemId)
{
    // Object paths allow [A-Za-z0-9_] only: the id goes in as hex.
    return QDBusObjectPath(QStringLiteral("/org/velorin/track/t") + QString::fromLatin1(itemId.toUtf8().toHex()));
}

// --- root

MprisRootAdaptor::MprisRootAdaptor(MprisService& service, QObject* object)
    : QDBusAbstractAdaptor(object), m_service(service) {}

void MprisRootAdaptor::Raise() { m_service.raise(); }

// --- player

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService& service, QObject* object)
    : QDBusAbstractAdaptor(object), m_service(service)
{
    // Follows the bridge, so a seek started by any caller of its seek() is announced, not just one
    // from the bus.
    connect(&service.bridge(), &MediaSessionBridge::seeked, this,
            [this](milliseconds position) { emit Seeked(toMicroseconds(position)); });
}

// Taken from the same map that sendChanges() compares, so a client reading the property and one
// listening for changes get the same word.
QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_service.playerProperties().value(QStringLiteral("PlaybackStatus")).toString();
}

// A single play mode backs both LoopStatus and Shuffle, so the two cannot vary independently:
// shuffle mode reads as "None" here, and writing "None" selects shuffle.
QString MprisPlayerAdaptor::loopStatus() const
{
    switch (m_service.bridge().playMode()) {
    case PlayMode::all: return QStringLiteral("Playlist");
    case PlayMode::one: return QStringLiteral("Track");
    case PlayMode::shuffle: return QStringLiteral("None");
    }
    return QStringLiteral("Playlist");
}

// A word other than these three changes nothing.
void MprisPlayerAdaptor::setLoopStatus(const QString& status)
{
    if (status == QLatin1String("Track"))
        m_service.bridge().setPlayMode(PlayMode::one);
    else if (status == QLatin1String("Playlist"))
        m_service.bridge().setPlayMode(PlayMode::all);
    else if (status == QLatin1String("None"))
        m_service.bridge().setPlayMode(PlayMode::shuffle);
}

double MprisPlayerAdaptor::rate() const { return m_service.bridge().speed(); }

void MprisPlayerAdaptor::setRate(double rate)
{
    // Handled ahead of the range test, so a zero never reaches the player as a rate.
    if (rate == 0.0) {
        Pause();
        return;
    }
    // Written as a negated "inside" test on purpose: comparisons with NaN are false, so NaN is
    // refused too, while "below or above" would let it through.
    if (!(rate >= kMinimumPlaybackRate && rate <= kMaximumPlaybackRate)) {
        logWarning(QStringLiteral("拒绝无效播放速度：") + QString::number(rate));
        return;
    }
    m_service.bridge().setRate(rate);
}

double MprisPlayerAdaptor::minimumRate() const { return kMinimumPlaybackRate; }
double MprisPlayerAdaptor::maximumRate() const { return kMaximumPlaybackRate; }

bool MprisPlayerAdaptor::shuffle() const { return m_service.bridge().playMode() == PlayMode::shuffle; }

void MprisPlayerAdaptor::setShuffle(bool on)
{
    if (on)
        m_service.bridge().setPlayMode(PlayMode::shuffle);
    else if (shuffle())
        m_service.bridge().setPlayMode(PlayMode::all);
}

QVariantMap MprisPlayerAdaptor::metadata() const { return m_service.metadata(); }

double MprisPlayerAdaptor::volume() const { return GlobalSettings::instance().player.volume; }

void MprisPlayerAdaptor::setVolume(double volume)
{
    // A value that is no number (D-Bus takes NaN) is refused: stored, it would be lost.
    const std::optional<double> accepted = PlayerSettings::acceptedVolume(volume);
    if (!accepted) {
        logWarning(QStringLiteral("拒绝无效音量：") + QString::number(volume));
        return;
    }
    GlobalSettings& settings = GlobalSettings::instance();
    // Stored before the event is fired, because sendChanges() answers the event by reading the
    // volume back from the settings.
    settings.player.volume = *accepted;
    m_service.volumeLog().changed(settings.player.volume);
    settings.savePlayerSettings();
    appEventBus().fire(VolumeChangedEvent{});
}

qlonglong MprisPlayerAdaptor::position() const { return toMicroseconds(m_service.bridge().position()); }

bool MprisPlayerAdaptor::canGoNext() const { return hasControl(m_service.bridge(), MediaAction::skipToNext); }
bool MprisPlayerAdaptor::canGoPrevious() const { return hasControl(m_service.bridge(), MediaAction::skipToPrevious); }
bool MprisPlayerAdaptor::canPlay() const { return currentItem(m_service.bridge()).has_value(); }
bool MprisPlayerAdaptor::canPause() const { return currentItem(m_service.bridge()).has_value(); }
bool MprisPlayerAdaptor::canSeek() const { return currentItem(m_service.bridge()).has_value(); }

void MprisPlayerAdaptor::Next() { spawn(m_service.bridge().skipToNext(), QStringLiteral("mpris next")); }
void MprisPlayerAdaptor::Previous() { spawn(m_service.bridge().skipToPrevious(), QStringLiteral("mpris previous")); }
void MprisPlayerAdaptor::Pause() { spawn(m_service.bridge().pause(), QStringLiteral("mpris pause")); }
void MprisPlayerAdaptor::Play() { spawn(m_service.bridge().play(), QStringLiteral("mpris play")); }
// Stopping is a pause: the song stays current, so the status then reads "Paused". "Stopped" is
// kept for having no current item.
void MprisPlayerAdaptor::Stop() { Pause(); }

void MprisPlayerAdaptor::PlayPause()
{
    // Asks the player itself, not the last published state, so the toggle acts on what is true
    // now.
    if (m_service.bridge().playing())
        Pause();
    else
        Play();
}

// Moves relative to the live position and does nothing without a current song. At 10 s an offset
// of -15 s gives -5 s, raised to 0. At 195 s of a 200 s song an offset of +10 s gives 205 s, which
// is past the end and skips to the next song.
void MprisPlayerAdaptor::Seek(qlonglong offsetUs)
{
    MediaSessionBridge& bridge = m_service.bridge();
    const std::optional<QueueItem> item = currentItem(bridge);
    if (!item)
        return;
    const qlonglong target = std::max<qlonglong>(toMicroseconds(bridge.position()) + offsetUs, 0);
    const qlonglong length = qlonglong(std::chrono::duration_cast<milliseconds>(item->duration).count()) * 1000;
    // A length of zero counts as unknown and sets no upper limit. Landing exactly on the end is
    // still a seek.
    if (length > 0 && target > length) {
        Next();
        return;
    }
    // Back to milliseconds; the division drops the remainder, so 1,999 µs becomes 1 ms.
    spawn(bridge.seek(milliseconds(target / 1000)), QStringLiteral("mpris seek"));
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs)
{
    MediaSessionBridge& bridge = m_service.bridge();
    // The track the desktop was told of: while the queue moves on it still names the song
    // before, and the player hands the seek to the song on its way.
    const std::optional<MediaSessionItem>& shown = bridge.mediaItem();
    // A late request for another track must not move the song now shown, so a mismatched id is
    // dropped silently, as is a negative position.
    if (!currentItem(bridge) || !shown || trackId != mprisTrackId(shown->id) || positionUs < 0)
        return;
    const qlonglong length = qlonglong(shown->duration.count()) * 1000;
    // Past the end the call is ignored, unlike in Seek(), which goes on to the next song. A zero
    // length again means no limit.
    if (length > 0 && positionUs > length)
        return;
    spawn(bridge.seek(milliseconds(positionUs / 1000)), QStringLiteral("mpris set position"));
}

// --- service

MprisService::MprisService(MediaSessionBridge& bridge, QDBusConnection bus, std::function<void()> raise,
                           RepeatingTimerFactory timers, QObject* parent)
    : QObject(parent), m_bridge(bridge), m_bus(std::move(bus)), m_raise(std::move(raise)), m_volumeLog(std::move(timers))
{
    // No pointers are kept: the service is the parent, owns both adaptors, and exports them when
    // registerObject() is called with ExportAdaptors. They therefore have to exist before
    // registration.
    new MprisRootAdaptor(*this, this);
    new MprisPlayerAdaptor(*this, this);
    // State and item arrive as separate signals, but both end in one comparison, so a refresh that
    // alters no exported value sends nothing.
    connect(&bridge, &MediaSessionBridge::playbackStateChanged, this, &MprisService::sendChanges);
    connect(&bridge, &MediaSessionBridge::mediaItemChanged, this, &MprisService::sendChanges);
    // Volume changes from the player bar or the keys reach the desktop too.
    m_volume = appEventBus().on<VolumeChangedEvent>(this, [this](const VolumeChangedEvent&) { sendChanges(); });
}

MprisService::~MprisService()
{
    // Only a full registration is undone here; registerOnBus() already takes back a partial one
    // itself.
    if (m_registered) {
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
        m_bus.unregisterService(QString::fromLatin1(kServiceName));
    }
}

// Registers the object first and the name second, so a client that reacts to the name appearing
// finds the object in place. If the name is refused, the object is withdrawn again. A call after
// success returns true without touching the bus.
bool MprisService::registerOnBus()
{
    if (m_registered)
        return true;
    if (!m_bus.isConnected()) {
        logWarning("[mpris]会话总线不可用");
        return false;
    }
    if (!m_bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors)) {
        logWarning("[mpris]注册对象失败");
        return false;
    }
    if (!m_bus.registerService(QString::fromLatin1(kServiceName))) {
        // Another instance owns the name: leave it the media keys.
        logWarning("[mpris]总线名称已被占用");
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
        return false;
    }
    m_registered = true;
    // The starting point for later comparisons. Left empty, the first change would announce every
    // property, since each would differ from a missing value.
    m_sent = playerProperties();
    return true;
}

void MprisService::raise() const
{
    if (m_raise)
        m_raise();
}

// Describes the item the bridge has published, so title and artist may carry a lyric line. The
// track id comes from the item's id alone and stays the same meanwhile, which is what
// SetPosition() compares.
QVariantMap MprisService::metadata() const
{
    QVariantMap map;
    const std::optional<MediaSessionItem>& item = m_bridge.mediaItem();
    if (!item) {
        // The path MPRIS reserves for "no track"; the id entry is present even when there is
        // nothing to describe.
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
        return map;
    }
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(mprisTrackId(item->id)));
    map.insert(QStringLiteral("xesam:title"), item->title);
    map.insert(QStringLiteral("xesam:album"), item->album);
    // MPRIS wants a list of artists, the item has one string: "A / B" splits into "A " and " B"
    // and is trimmed to "A" and "B". Empty pieces between slashes are dropped.
    QStringList artists = item->artist.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (QString& a : artists)
        a = a.trimmed();
    map.insert(QStringLiteral("xesam:artist"), artists);
    map.insert(QStringLiteral("mpris:length"), toMicroseconds(item->duration));
    // Only a local file: a server's cover address may carry its credentials.
    if (item->coverFile && !item->coverFile->isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(*item->coverFile).toString());
    else if (item->coverAddress && item->coverAddress->isLocalFile())
        map.insert(QStringLiteral("mpris:artUrl"), item->coverAddress->toString());
    return map;
}

// Collects the values whose changes are announced. Position is left out, as it would differ at
// every comparison; clients read it through the adaptor and learn of jumps from Seeked.
QVariantMap MprisService::playerProperties() const
{
    QVariantMap p;
    // Whether there is a song is asked of the queue, while the metadata come from the bridge's
    // published item.
    const bool hasItem = currentItem(m_bridge).has_value();
    p.insert(QStringLiteral("PlaybackStatus"), !hasItem ? QStringLiteral("Stopped")
                                               : m_bridge.playing() ? QStringLiteral("Playing") : QStringLiteral("Paused"));
    const PlayMode mode = m_bridge.playMode();
    p.insert(QStringLiteral("LoopStatus"), mode == PlayMode::all ? QStringLiteral("Playlist")
                                           : mode == PlayMode::one ? QStringLiteral("Track") : QStringLiteral("None"));
    p.insert(QStringLiteral("Shuffle"), mode == PlayMode::shuffle);
    p.insert(QStringLiteral("Rate"), m_bridge.speed());
    p.insert(QStringLiteral("Metadata"), metadata());
    p.insert(QStringLiteral("Volume"), GlobalSettings::instance().player.volume);
    p.insert(QStringLiteral("CanGoNext"), hasControl(m_bridge, MediaAction::skipToNext));
    p.insert(QStringLiteral("CanGoPrevious"), hasControl(m_bridge, MediaAction::skipToPrevious));
    p.insert(QStringLiteral("CanPlay"), hasItem);
    p.insert(QStringLiteral("CanPause"), hasItem);
    p.insert(QStringLiteral("CanSeek"), hasItem);
    return p;
}

// Compares and sends in one step, so it can be called after any change without knowing what
// changed. Before registration it returns at once and leaves m_sent alone.
void MprisService::sendChanges()
{
    if (!m_registered)
        return;
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // A key absent from m_sent yields an invalid QVariant, which differs from the valid values
        // here and so counts as changed.
        if (m_sent.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // The whole new map becomes the baseline, so the next call reports only what has changed since
    // this one.
    m_sent = now;
    if (changed.isEmpty())
        return;
    // Qt does not send PropertiesChanged for adaptor properties, so it is built by hand. Its
    // arguments are the interface, the changed values and the names of properties without a value
    // sent along, a list that stays empty here.
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << changed << QStringList();
    m_bus.send(signal);
}

} // namespace velorin
