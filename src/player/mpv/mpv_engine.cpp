/*
 * Runs a single libmpv handle and turns its events into Qt signals. The constructor sets the
 * options, initializes the handle and registers the property observers, the load hook and the
 * wakeup callback. After that, data flows from a wakeup to drainEvents, then to handleEvent, which
 * passes property changes and hooks on to their own handlers. open() records the new entry's id
 * and marks it as awaiting its load; later load and end events are read against that state, and
 * seek() stores its target while the mark is set.
 */
#include "player/mpv/mpv_engine.h"

#include "base/logging.h"
#include "player/mpv/libmpv.h"

#include <mpv/client.h>

#include <QByteArrayList>
#include <QMetaObject>

#include <stdexcept>
#include <utility>
#include <vector>

namespace velorin {

namespace {

// Passed as the user data of each observeProperty call and returned in reply_userdata, which is
// how handleProperty tells the properties apart.
enum PropertyId : uint64_t {
    propTimePos = 1,
    propDuration,
    propPause,
    propPausedForCache,
    propCacheTime,
    propEofReached,
    propAudioDevice,
    propAudioDeviceList,
    propVolume,
    propSpeed,
};

// The value is a comma-separated list of key=value pairs; the square brackets quote the protocol
// list so that its commas do not end the pair.
const QByteArray kLavfOptions = QByteArrayLiteral(
    "seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
    "protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]");

// The node is a tagged union: u.string may be read only under the string format, so any other
// format gives an empty text.
QString nodeString(const mpv_node& node)
{
    return node.format == MPV_FORMAT_STRING ? QString::fromUtf8(node.u.string) : QString();
}

// Expects an array of maps. Anything but an array gives an empty list, entries that are not maps
// are skipped, and keys other than the two below are ignored. The texts are copied, so the result
// outlives the event that owns the node.
QList<AudioDevice> parseDevices(const mpv_node& node)
{
    QList<AudioDevice> devices;
    if (node.format != MPV_FORMAT_NODE_ARRAY)
        return devices;
    for (int i = 0; i < node.u.list->num; ++i) {
        const mpv_node& entry = node.u.list->values[i];
        if (entry.format != MPV_FORMAT_NODE_MAP)
            continue;
        AudioDevice device;
        for (int k = 0; k < entry.u.list->num; ++k) {
            // Wrapped so that == compares the text; two char pointers would compare addresses.
            const QByteArray key(entry.u.list->keys[k]);
            if (key == "name")
                device.name = nodeString(entry.u.list->values[k]);
            else if (key == "description")
                device.description = nodeString(entry.u.list->values[k]);
        }
        devices << device;
    }
    return devices;
}

} // namespace

// Throws when the library, the handle or the initialization fails, so a constructed engine holds
// an initialized handle. Options go in before initialize, observers and the hook after it.
MpvEngine::MpvEngine(const Options& options, QObject* parent) : QObject(parent)
{
    const LibmpvApi& api = libmpv();
    if (!api.create)
        throw std::runtime_error("libmpv could not be loaded");
    m_handle = api.create();
    if (!m_handle)
        throw std::runtime_error("mpv_create failed");

    const QByteArray title = options.title.toUtf8();
    // "idle" keeps the core alive with nothing loaded. "keep-open" holds a finished file open and
    // paused instead of unloading it, so the end of a song shows through eof-reached. The two
    // demuxer limits are 32 × 1024 × 1024 = 33554432 bytes each.
    const QList<QPair<QByteArray, QByteArray>> fixed = {
        // Never pick up the user's mpv configuration, scripts, key bindings or URL resolvers.
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        // mpv's own scripts (statistics overlay, console, conditional profiles) have no screen
        // here; each would keep a script thread and its renderer state.
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"terminal", "no"},
        {"title", title},
        {"vo", "null"},
        {"vid", "no"},
        {"osc", "no"},
        {"osd-level", "0"},
        {"audio-display", "no"},
        {"idle", "yes"},
        {"pause", "yes"},
        {"keep-open", "yes"},
        {"network-timeout", "5"},
        {"demuxer-max-bytes", "33554432"},
        {"demuxer-max-back-bytes", "33554432"},
        {"demuxer-lavf-o", kLavfOptions},
        {"sub-visibility", "no"},
        {"secondary-sub-visibility", "no"},
        {"sub-ass", "no"},
    };
    // The extras come last, so one that repeats a fixed name replaces its value. A refused option
    // is logged and the rest are still set.
    for (const auto& [name, value] : fixed + options.extra) {
        const int rc = api.setOptionString(m_handle, name.constData(), value.constData());
        if (rc < 0)
            logWarning(QStringLiteral("[player]mpv 选项设置失败：%1=%2 (%3)")
                           .arg(QString::fromUtf8(name), QString::fromUtf8(value), QString::fromUtf8(api.errorString(rc))));
    }
    // A constructor that throws gets no destructor call, so the handle has to be destroyed here.
    if (const int rc = api.initialize(m_handle); rc < 0) {
        api.terminateDestroy(m_handle);
        m_handle = nullptr;
        throw std::runtime_error(std::string("mpv_initialize failed: ") + api.errorString(rc));
    }

    api.requestLogMessages(m_handle, "error");
    api.observeProperty(m_handle, propTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    api.observeProperty(m_handle, propDuration, "duration", MPV_FORMAT_DOUBLE);
    api.observeProperty(m_handle, propPause, "pause", MPV_FORMAT_FLAG);
    api.observeProperty(m_handle, propPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    api.observeProperty(m_handle, propCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    api.observeProperty(m_handle, propEofReached, "eof-reached", MPV_FORMAT_FLAG);
    api.observeProperty(m_handle, propAudioDevice, "audio-device", MPV_FORMAT_STRING);
    api.observeProperty(m_handle, propAudioDeviceList, "audio-device-list", MPV_FORMAT_NODE);
    api.observeProperty(m_handle, propVolume, "volume", MPV_FORMAT_DOUBLE);
    api.observeProperty(m_handle, propSpeed, "speed", MPV_FORMAT_DOUBLE);
    // From here on libmpv holds each load at this hook until handleHook lets it continue.
    api.hookAdd(m_handle, 0, "on_load", 50);
    api.setWakeupCallback(m_handle, &MpvEngine::onWakeup, this);
}

// The callback is removed before the handle goes, so no libmpv thread can call into an engine
// being destroyed. A drain still queued is dropped by QObject's own destructor.
MpvEngine::~MpvEngine()
{
    if (!m_handle)
        return;
    const LibmpvApi& api = libmpv();
    api.setWakeupCallback(m_handle, nullptr, nullptr);
    api.terminateDestroy(m_handle);
}

void MpvEngine::onWakeup(void* self)
{
    // Runs on a libmpv thread: never call into libmpv here, only queue the drain.
    auto* engine = static_cast<MpvEngine*>(self);
    // The exchange merges wakeups: three that arrive before the drain runs queue a single call.
    if (!engine->m_wakePending.exchange(true))
        QMetaObject::invokeMethod(engine, &MpvEngine::drainEvents, Qt::QueuedConnection);
}

void MpvEngine::drainEvents()
{
    // Cleared before the events are read. A wakeup during the drain then queues another one;
    // cleared afterwards, the flag could swallow the wakeup of an event that arrived just after
    // the last read.
    m_wakePending = false;
    const LibmpvApi& api = libmpv();
    // Bounded so a flood of events cannot starve the rest of the event loop; the
    // remainder is picked up by the next queued drain.
    for (int i = 0; i < 1000; ++i) {
        // A timeout of 0 polls without blocking the thread. The event belongs to libmpv and is
        // valid only until the next waitEvent, so handleEvent must finish with it or copy from it.
        mpv_event* event = api.waitEvent(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            return;
        handleEvent(*event);
    }
    // Reached only after 1000 events in one pass. The same flag is used, so a wakeup that already
    // queued a drain does not get a second one.
    if (!m_wakePending.exchange(true))
        QMetaObject::invokeMethod(this, &MpvEngine::drainEvents, Qt::QueuedConnection);
}

void MpvEngine::handleEvent(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        handleProperty(event);
        break;
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* msg = static_cast<const mpv_event_log_message*>(event.data);
        // libmpv numbers worse levels lower, so this takes errors and fatal messages.
        if (msg->log_level <= MPV_LOG_LEVEL_ERROR) {
            const QString text = QStringLiteral("[%1] %2").arg(QString::fromUtf8(msg->prefix), QString::fromUtf8(msg->text).trimmed());
            emit errorText(text);
        }
        break;
    }
    case MPV_EVENT_HOOK:
        handleHook(event);
        break;
    case MPV_EVENT_START_FILE:
        setLoading(true);
        break;
    case MPV_EVENT_FILE_LOADED:
        // The mark is cleared before the stored seek is sent; with it still set, seek() would only
        // store the target again.
        if (m_awaitingLoad) {
            m_awaitingLoad = false;
            if (m_seekAfterLoad) {
                const double target = *std::exchange(m_seekAfterLoad, std::nullopt);
                seek(target);
            }
        }
        setLoading(false);
        emit fileLoaded();
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        // The stop inside open() also ends the previous entry, and that event can arrive after the
        // new id is recorded. If entry 4 was replaced by 5, the late end of 4 must neither drop
        // the seek waiting for 5 nor be reported as its failure.
        const bool current = end && end->playlist_entry_id == m_entryId;
        if (current) {
            m_awaitingLoad = false;
            m_seekAfterLoad.reset();
        }
        setLoading(false);
        // end->error has a meaning only for this reason; an entry that ends by a stop or at its
        // end emits no failure.
        if (current && end->reason == MPV_END_FILE_REASON_ERROR) {
            const QString reason = QString::fromUtf8(libmpv().errorString(end->error));
            if (end->error == MPV_ERROR_AO_INIT_FAILED)
                emit outputFailed(reason);
            else
                emit playbackFailed(reason);
        }
        break;
    }
    default:
        break;
    }
}

void MpvEngine::handleProperty(const mpv_event& event)
{
    const auto* prop = static_cast<const mpv_event_property*>(event.data);
    // Format NONE means the property has no value at the moment. Position, duration, pause, volume
    // and speed then emit nothing, while cache time, end of file and the cache pause fall back to
    // 0 or false.
    const bool hasValue = prop->format != MPV_FORMAT_NONE && prop->data;
    const double number = hasValue && prop->format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(prop->data) : 0.0;
    const bool flag = hasValue && prop->format == MPV_FORMAT_FLAG && *static_cast<int*>(prop->data) != 0;
    switch (event.reply_userdata) {
    case propTimePos:
        if (hasValue)
            emit positionChanged(number);
        break;
    case propDuration:
        if (hasValue)
            emit durationChanged(number);
        break;
    case propPause:
        if (hasValue) {
            emit playingChanged(!flag);
            // libmpv's position reports are coalesced and may stop short of where the pause
            // stood; the paused position is what the views show and a save writes.
            double paused = 0.0;
            if (flag && libmpv().getProperty(m_handle, "time-pos", MPV_FORMAT_DOUBLE, &paused) >= 0)
                emit positionChanged(paused);
        }
        break;
    case propPausedForCache:
        m_pausedForCache = flag;
        setBufferingFrom(m_loading, m_pausedForCache);
        break;
    case propCacheTime:
        emit bufferedChanged(number);
        break;
    case propEofReached:
        emit completedChanged(flag);
        break;
    case propAudioDevice: {
        const QString name = hasValue ? QString::fromUtf8(*static_cast<char**>(prop->data)) : QString();
        // The property carries only the name; the description comes from the last reported list. A
        // name not in that list is passed on without one.
        AudioDevice device{name, {}};
        for (const AudioDevice& d : std::as_const(m_devices))
            if (d.name == name)
                device = d;
        m_device = device;
        emit audioDeviceChanged(device);
        break;
    }
    case propAudioDeviceList:
        m_devices = hasValue ? parseDevices(*static_cast<mpv_node*>(prop->data)) : QList<AudioDevice>{};
        // Fills in the description when the list arrives after the device name. The signal for
        // this is audioDevicesChanged; audioDeviceChanged is not emitted here.
        for (const AudioDevice& d : std::as_const(m_devices))
            if (d.name == m_device.name)
                m_device = d;
        emit audioDevicesChanged(m_devices);
        break;
    case propVolume:
        if (hasValue)
            emit volumeChanged(number);
        break;
    case propSpeed:
        if (hasValue)
            emit rateChanged(number);
        break;
    default:
        break;
    }
}

void MpvEngine::handleHook(const mpv_event& event)
{
    const auto* hook = static_cast<const mpv_event_hook*>(event.data);
    const LibmpvApi& api = libmpv();
    if (qstrcmp(hook->name, "on_load") == 0) {
        // The text is allocated by libmpv and must be released with its own free, after the copy
        // is made.
        char* raw = api.getPropertyString(m_handle, "stream-open-filename");
        const QString url = raw ? QString::fromUtf8(raw) : QString();
        if (raw)
            api.free(raw);
        // Only the entry being opened gets headers; a stale load of an older item gets none.
        if (m_loaded && m_loaded->url == url && !m_loaded->headers.isEmpty()) {
            // As a node list each header stays one entry: the string form of the
            // option splits on commas, which header values may contain.
            QByteArrayList lines;
            for (const auto& [name, value] : std::as_const(m_loaded->headers))
                lines << name + ": " + value;
            // The nodes point into the buffers of `lines`, so `lines` must stay alive and
            // unchanged until setProperty returns.
            std::vector<mpv_node> entries(lines.size());
            for (qsizetype i = 0; i < lines.size(); ++i) {
                entries[i].format = MPV_FORMAT_STRING;
                entries[i].u.string = lines[i].data();
            }
            mpv_node_list list{};
            list.num = int(entries.size());
            list.values = entries.data();
            mpv_node node{};
            node.format = MPV_FORMAT_NODE_ARRAY;
            node.u.list = &list;
            // File-local options are dropped when the file ends, so these headers do not carry
            // over to the next entry.
            api.setProperty(m_handle, "file-local-options/http-header-fields", MPV_FORMAT_NODE, &node);
        }
    }
    // Runs for every hook, with or without headers: the load stays blocked until it is continued.
    api.hookContinue(m_handle, hook->id);
}

void MpvEngine::setLoading(bool loading)
{
    m_loading = loading;
    setBufferingFrom(m_loading, m_pausedForCache);
}

// Emits only when the combined state flips. If a cache pause begins while loading is still on,
// nothing is sent, and false follows only once both have ended.
void MpvEngine::setBufferingFrom(bool loading, bool pausedForCache)
{
    const bool buffering = loading || pausedForCache;
    if (buffering == m_buffering)
        return;
    m_buffering = buffering;
    emit bufferingChanged(buffering);
}

// libmpv expects a null-terminated array. The arguments are passed one by one and not parsed as a
// command line, so a URL with spaces or quotes needs no escaping.
void MpvEngine::command(std::initializer_list<const char*> args)
{
    std::vector<const char*> argv(args);
    argv.push_back(nullptr);
    libmpv().command(m_handle, argv.data());
}

QString MpvEngine::propertyString(const char* name) const
{
    char* raw = libmpv().getPropertyString(m_handle, name);
    if (!raw)
        return {};
    const QString value = QString::fromUtf8(raw);
    libmpv().free(raw);
    return value;
}

// The order matters. Stopping empties the playlist, so the appended entry is at index 0; a plain
// "append" does not start it, which leaves time to read its id and set the pause flag before
// selecting it begins the load.
void MpvEngine::open(const MediaItem& item, bool play)
{
    stop();
    m_loaded = item;
    const QByteArray url = item.url.toUtf8();
    command({"loadfile", url.constData(), "append"});
    // Stays -1 when the id cannot be read, so the id of the previous entry is never kept.
    m_entryId = -1;
    libmpv().getProperty(m_handle, "playlist/0/id", MPV_FORMAT_INT64, &m_entryId);
    m_awaitingLoad = true;
    m_seekAfterLoad.reset();
    int paused = play ? 0 : 1;
    libmpv().setProperty(m_handle, "pause", MPV_FORMAT_FLAG, &paused);
    int64_t index = 0;
    libmpv().setProperty(m_handle, "playlist-pos", MPV_FORMAT_INT64, &index);
}

void MpvEngine::play()
{
    int paused = 0;
    libmpv().setProperty(m_handle, "pause", MPV_FORMAT_FLAG, &paused);
}

void MpvEngine::pause()
{
    int paused = 1;
    libmpv().setProperty(m_handle, "pause", MPV_FORMAT_FLAG, &paused);
}

// Also drops a seek still waiting for a load, so it cannot move the next item.
void MpvEngine::stop()
{
    command({"stop"});
    m_loaded.reset();
    m_awaitingLoad = false;
    m_seekAfterLoad.reset();
}

void MpvEngine::seek(double seconds)
{
    // Only the latest target is kept: seeks to 10 and then 20 during a load end in one seek to 20.
    if (m_awaitingLoad) {
        m_seekAfterLoad = seconds;
        return;
    }
    // Three decimals give milliseconds: 12.3456 becomes "12.346". The number is written with a
    // point whatever the locale.
    const QByteArray target = QByteArray::number(seconds, 'f', 3);
    command({"seek", target.constData(), "absolute"});
}

void MpvEngine::setVolume(double percent)
{
    libmpv().setProperty(m_handle, "volume", MPV_FORMAT_DOUBLE, &percent);
}

void MpvEngine::setRate(double rate)
{
    // Written as a negation so that NaN is refused too; `rate <= 0.0` would let it through.
    if (!(rate > 0.0))
        throw std::invalid_argument("Must be greater than 0.0");
    libmpv().setProperty(m_handle, "speed", MPV_FORMAT_DOUBLE, &rate);
}

void MpvEngine::setAudioDevice(const QString& name)
{
    const QByteArray value = name.toUtf8();
    libmpv().setPropertyString(m_handle, "audio-device", value.constData());
}

namespace {
// Gives 0.0 when libmpv has no value, as for the position with nothing loaded.
double readDouble(mpv_handle* handle, const char* name)
{
    double value = 0.0;
    return libmpv().getProperty(handle, name, MPV_FORMAT_DOUBLE, &value) >= 0 ? value : 0.0;
}
} // namespace

double MpvEngine::position() const
{
    return readDouble(m_handle, "time-pos");
}

double MpvEngine::duration() const
{
    return readDouble(m_handle, "duration");
}

// Reads only the pause flag, so it is also true while an un-paused song buffers. A failed read
// leaves the initial 1 and counts as paused.
bool MpvEngine::isPlaying() const
{
    int paused = 1;
    libmpv().getProperty(m_handle, "pause", MPV_FORMAT_FLAG, &paused);
    return paused == 0;
}

double MpvEngine::volume() const
{
    return readDouble(m_handle, "volume");
}

double MpvEngine::rate() const
{
    return readDouble(m_handle, "speed");
}

int MpvEngine::playlistCount() const
{
    int64_t count = 0;
    libmpv().getProperty(m_handle, "playlist-count", MPV_FORMAT_INT64, &count);
    return int(count);
}

// Returns the engine's own copy, which carries the headers and extras; libmpv's count only decides
// whether there is an entry at all.
std::optional<MediaItem> MpvEngine::firstItem() const
{
    if (playlistCount() == 0)
        return std::nullopt;
    return m_loaded;
}

} // namespace velorin
