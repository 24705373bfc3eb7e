#include "app/covers/cover_source.h"

#include "app/covers/cover_decoder.h"
#include "app/covers/cover_image_provider.h"
#include "app/covers/image_cache.h"
#include "app/covers/resolve_cover.h"
#include "base/task.h"
#include "base/worker_pool.h"
#include "model/background_task_event.h"
#include "server/config/music_server_settings.h"
#include "server/config/music_service_config.h"
#include "server/music_service_manager.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QPromise>
#include <QThreadPool>
#include <QUrl>

namespace velorin {

namespace {

// Whether the file decodes as a cover, asked on the program's pool: it reads the file's header.
QCoro::Task<bool> decodesOffTheLoop(QString path)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> answer = promise->future();
    promise->start();
    workerPool().start([promise, path] {
        promise->addResult(coverFileDecodes(path));
        promise->finish();
    });
    co_return co_await answer;
}

constexpr std::chrono::milliseconds kLazyStart{400};

const SteadyClock* coverClock = nullptr;

const SteadyClock& coversClock() { return coverClock ? *coverClock : SteadyClock::system(); }

// Files already found this run, by request: a list scrolled back shows its covers without asking again.
QHash<QString, QString>& resolvedFiles()
{
    static QHash<QString, QString> files;
    return files;
}

std::optional<CoverType> coverTypeOf(const QString& name)
{
    if (name == QLatin1String("album"))
        return CoverType::album;
    if (name == QLatin1String("artist"))
        return CoverType::artist;
    if (name == QLatin1String("song"))
        return CoverType::song;
    return std::nullopt;
}

QString nameOf(CoverType type)
{
    switch (type) {
    case CoverType::album:
        return QStringLiteral("album");
    case CoverType::artist:
        return QStringLiteral("artist");
    case CoverType::song:
        break;
    }
    return QStringLiteral("song");
}

} // namespace

CoverSource::CoverSource(QObject* parent) : QObject(parent)
{
    m_start.setSingleShot(true);
    connect(&m_start, &QTimer::timeout, this, &CoverSource::startDue);
    // A cover that failed while the server was unreachable shows once the connection step ends.
    m_connected = appEventBus().on<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent& event) {
        if (event.type == BackgroundTaskType::connectServer && !event.running && !m_file && m_requested)
            load(false);
    });
}

CoverSource::~CoverSource() = default;

QString CoverSource::coverType() const { return nameOf(m_request.type); }

void CoverSource::setCoverType(const QString& type)
{
    const CoverType value = coverTypeOf(type).value_or(CoverType::song);
    if (value == m_request.type)
        return;
    m_request.type = value;
    changed();
}

#define VELORIN_COVER_SETTER(name, member)   \
    void CoverSource::name(const QString& value) \
    {                                          \
        if (member == value)                   \
            return;                            \
        member = value;                        \
        changed();                             \
    }
VELORIN_COVER_SETTER(setItemId, m_request.id)
VELORIN_COVER_SETTER(setCoverArtId, m_request.coverArtId)
VELORIN_COVER_SETTER(setTitle, m_request.title)
VELORIN_COVER_SETTER(setAlbum, m_request.album)
VELORIN_COVER_SETTER(setArtist, m_request.artist)
VELORIN_COVER_SETTER(setServerId, m_serverId)
VELORIN_COVER_SETTER(setSource, m_source)
#undef VELORIN_COVER_SETTER

void CoverSource::setLazy(bool lazy)
{
    if (m_lazy == lazy)
        return;
    m_lazy = lazy;
    emit lazyChanged();
}

void CoverSource::componentComplete()
{
    m_complete = true;
    schedule();
}

void CoverSource::changed()
{
    emit requestChanged();
    // A control reused for another item loads that item; one that has not loaded yet just waits.
    if (m_complete && (m_requested || m_start.isActive()) && identity() != m_loadedIdentity)
        schedule();
}

void CoverSource::schedule()
{
    if (!m_complete)
        return;
    m_startAt.reset();
    if (!m_requested && m_lazy)
        m_startAt = coversClock().now() + kLazyStart;
    // Property changes arrive one by one; the load starts after the last of a burst.
    m_start.start(m_startAt ? kLazyStart : std::chrono::milliseconds(0));
}

void CoverSource::startDue()
{
    // The timer only wakes the control: the wait is over when the clock says so.
    if (m_startAt) {
        const auto left = *m_startAt - coversClock().now();
        if (left > std::chrono::milliseconds(0)) {
            m_start.start(left);
            return;
        }
    }
    load(m_pendingForce);
}

QString CoverSource::identity() const
{
    if (!m_source.isEmpty())
        return QStringLiteral("source|") + m_source;
    // Without its own server the item belongs to the current one, which may change.
    QString server = m_serverId;
    if (server.isEmpty()) {
        if (const MusicServiceConfig* config = musicServiceManager().configuration())
            server = config->currentServerId.value_or(QString());
    }
    return QStringList{nameOf(m_request.type), server, m_request.id, m_request.coverArtId, m_request.album,
                       m_request.artist}
        .join(u'|');
}

CoverRequest CoverSource::request() const
{
    CoverRequest request = m_request;
    if (!m_serverId.isEmpty()) {
        if (const auto config = musicServerConfig())
            request.server = config->server(m_serverId);
    }
    return request;
}

QString CoverSource::imageSource() const
{
    return m_file ? CoverImageProvider::sourceFor(*m_file) : QString();
}

void CoverSource::forgetResolved() { resolvedFiles().clear(); }

void CoverSource::useClock(const SteadyClock* clock) { coverClock = clock; }

void CoverSource::reload(bool force)
{
    m_pendingForce = force;
    load(force);
}

void CoverSource::load(bool force)
{
    m_start.stop();
    m_startAt.reset();
    m_pendingForce = false;
    if (m_loading)
        return;
    const QString id = identity();
    if (!force) {
        const auto found = resolvedFiles().constFind(id);
        if (found != resolvedFiles().cend() && QFileInfo::exists(*found)) {
            m_requested = true;
            m_loadedIdentity = id;
            const bool same = m_file == *found;
            m_file = *found;
            emit stateChanged();
            if (!same)
                emit coverLoaded(*m_file);
            return;
        }
    }
    spawn(run(force), QStringLiteral("加载封面失败："));
}

QCoro::Task<> CoverSource::run(bool force)
{
    const QPointer<CoverSource> self(this);
    const QString id = identity();
    m_requested = true;
    m_loading = true;
    emit stateChanged();

    std::optional<QString> file;
    try {
        if (!m_source.isEmpty()) {
            const QUrl url = QUrl::fromUserInput(m_source);
            if (url.isLocalFile()) {
                file = url.toLocalFile();
            } else {
                if (force)
                    ImageCache::instance().remove(m_source);
                file = co_await ImageCache::instance().file(url, m_source, {});
            }
        } else {
            file = (co_await resolveCover(request(), force)).second;
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("加载封面失败：") << error.what();
    }
    // A file that is no picture the covers can show (a format without its decoder, a cut-off
    // one) is no cover: the placeholder stays, with no failed picture for the view to report.
    if (file && !co_await decodesOffTheLoop(*file))
        file.reset();
    if (!self)
        co_return;
    m_loading = false;
    m_loadedIdentity = id;
    m_file = file;
    if (file)
        resolvedFiles().insert(id, *file);
    emit stateChanged();
    if (file)
        emit coverLoaded(*file);
    // The item changed while this one was being resolved.
    if (identity() != id)
        schedule();
}

} // namespace velorin
