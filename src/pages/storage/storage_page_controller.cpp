/*
 * Supplies the storage page with disk usage shares and card texts, and cleans the audio or
 * metadata cache on request. Outside calls go through the m_env functions, which programDefaults()
 * binds to the program's own services. Measuring and reading are separate steps: computeUsage()
 * runs a measurement, then showCurrentUsage() fetches the result, stores it and emits
 * usageChanged, on which sections() and cards() are read again. Cleaning ends with the same two
 * steps. Coroutines hold a QPointer to the controller, because it may be destroyed while they
 * wait.
 */
#include "pages/storage/storage_page_controller.h"

#include "base/app_paths.h"
#include "base/task.h"
#include "cache/storage_usage_monitor.h"
#include "components/toast/toast_center.h"
#include "model/app_localizations.h"
#include "player/player_service.h"
#include "player/queue_control.h"

#include <QPointer>

namespace velorin {

namespace {

// Both literals are decoded as UTF-8, which the Chinese text needs, and the choice between them is
// made at each call.
QString pick(const char* en, const char* zh)
{
    return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh));
}

} // namespace

StoragePageEnvironment StoragePageEnvironment::programDefaults()
{
    StoragePageEnvironment env;
    env.currentUsage = [] { return StorageUsageMonitor::instance().current(); };
    env.computeUsage = [] { return StorageUsageMonitor::instance().computeStorageUsage(); };
    // The context is the receiver of the connection, so Qt drops the connection when that object
    // is destroyed and the callback can't outlive it.
    env.followUsage = [](QObject* context, std::function<void()> changed) {
        QObject::connect(&StorageUsageMonitor::instance(), &StorageUsageMonitor::usageChanged, context, std::move(changed));
    };
    // The lambda captures nothing and takes its arguments by value, so they live in the coroutine
    // frame for as long as the cleaning waits.
    env.cleanFolders = [](QStringList names, QString sparedSongId) -> QCoro::Task<> {
        co_await cleanCacheFolders(AppPaths::temporaryFolder(), std::move(names), std::move(sparedSongId));
    };
    // A missing queue controller and a queue without a current item both end in an empty id.
    env.playingSongId = [] {
        const QueueControl* controller = PlayerService::instance().queueController();
        const std::optional<QueueItem> item = controller ? controller->currentItem() : std::nullopt;
        return item ? item->id : QString();
    };
    env.showLoading = [](const QString& text) { ToastCenter::instance().showLoading(text); };
    env.hideLoading = [] { ToastCenter::instance().hideLoading(); };
    return env;
}

StoragePageController::StoragePageController(QObject* parent)
    : StoragePageController(StoragePageEnvironment::programDefaults(), parent)
{
}

StoragePageController::StoragePageController(StoragePageEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment))
{
    // Figures from an earlier measurement fill the page at once. No signal is emitted, since
    // nothing can be connected to this object during its construction. currentUsage is called
    // unchecked and must be set, whereas followUsage may be empty.
    if (const std::optional<StorageUsage> usage = m_env.currentUsage()) {
        m_usage = *usage;
        m_measured = true;
    }
    if (m_env.followUsage)
        m_env.followUsage(this, [this] { showCurrentUsage(); });
    // The figures it has may be up to one schedule old: the page measures as it opens, showing
    // those meanwhile.
    spawn(measure(), QStringLiteral("计算存储空间"));
}

// Reached both from followUsage and at the end of each measurement run here. Without a result it
// returns early, so older figures stay and m_measured never goes back to false.
void StoragePageController::showCurrentUsage()
{
    const std::optional<StorageUsage> usage = m_env.currentUsage();
    if (!usage)
        return;
    m_usage = *usage;
    m_measured = true;
    emit usageChanged();
}

// Reads the result itself after the wait, so the page is updated even when followUsage is empty.
QCoro::Task<> StoragePageController::measure()
{
    QPointer<StoragePageController> self(this);
    co_await m_env.computeUsage();
    if (self)
        self->showCurrentUsage();
}

QString StoragePageController::title() { return pick("Storage Management", "存储空间管理"); }
QString StoragePageController::cleanText() { return pick("Clean", "清理"); }

QVariantList StoragePageController::sections() const
{
    // no ring before the figures are known (a whole ring of "Other" would be a wrong answer)
    const StorageShares shares = m_measured ? storageSharesOf(m_usage) : StorageShares{0, 0, 0};
    // The label is left out for shares below 10: a value of 9 gives an empty label, 10 gives
    // "10%".
    auto section = [](int value, const char* colour, QString legend) {
        return QVariantMap{{QStringLiteral("value"), value},
                           {QStringLiteral("colour"), QString::fromLatin1(colour)},
                           {QStringLiteral("legend"), legend},
                           {QStringLiteral("label"), value > 9 ? QString::number(value) + u'%' : QString()}};
    };
    return {section(shares.songs, "#FF9800", pick("Audio", "音频")),
            section(shares.metadata, "#4CAF50", pick("Metadata", "元数据")),
            section(shares.other, "#9E9E9E", pick("Other", "其他"))};
}

QVariantList StoragePageController::cards() const
{
    // Titles and notes show from the start, while the size stays empty until a measurement is
    // known. The key is what clean() compares against, so the two must be changed together.
    auto card = [this](const char* key, QString title, QString size, QString note, bool cleanable) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("size"), m_measured ? size : QString()},
                           {QStringLiteral("note"), note},
                           {QStringLiteral("cleanable"), cleanable}};
    };
    return {card("audio", pick("Audio Files (Cache)", "音频文件（缓存）"), m_usage.formatSongsSize(),
                 pick("Does not include downloaded files, cleaning will make them unplayable locally",
                      "不包含已下载的文件，清理后将无法在本地播放"), true),
            card("metadata", pick("Metadata", "元数据"), m_usage.formatMetadataSize(),
                 pick("Metadata is temporary data generated during the use of the app, cleaning does not affect normal use of the app",
                      "元数据是应用使用过程中产生的临时数据，清理后不影响应用正常使用"), true),
            card("other", pick("Other Data", "其他数据"), m_usage.formatOtherSize(),
                 pick("Other data includes offline files, resources, etc. required for system operation, this part of data cannot be cleaned",
                      "其他数据包括系统运行所需的离线文件、资源等，这部分数据不能清理"), false)};
}

void StoragePageController::setTouchedSection(int index)
{
    // Valid sections are 0 to 2, matching the three entries of sections(), and -1 means none.
    // Other values also become -1, so 3 clears the touched section.
    if (index < -1 || index > 2)
        index = -1;
    if (index == m_touched)
        return;
    m_touched = index;
    emit touchedSectionChanged();
}

// Keys other than these two do nothing, which includes the "other" card.
void StoragePageController::clean(const QString& key)
{
    if (key == u"audio")
        spawn(cleanAudioCache(), QStringLiteral("清理音频缓存"));
    else if (key == u"metadata")
        spawn(cleanMetadataCache(), QStringLiteral("清理元数据"));
}

QCoro::Task<> StoragePageController::cleanAudioCache()
{
    // The playing song's id is read once, before cleaning starts; a song change during the
    // cleaning doesn't alter which song is spared.
    co_await cleanAndMeasure({QStringLiteral("songs")}, m_env.playingSongId());
}

QCoro::Task<> StoragePageController::cleanMetadataCache()
{
    co_await cleanAndMeasure({QStringLiteral("assets")}, QString());
}

QCoro::Task<> StoragePageController::cleanAndMeasure(QStringList names, QString sparedSongId)
{
    QPointer<StoragePageController> self(this);
    m_env.showLoading(pick("Cleaning", "清理中"));
    try {
        co_await m_env.cleanFolders(std::move(names), std::move(sparedSongId));
    } catch (...) {
        m_env.hideLoading();
        throw;
    }
    // Hidden before measuring, so the toast covers the cleaning alone.
    m_env.hideLoading();
    co_await m_env.computeUsage();
    if (self)
        self->showCurrentUsage();
}

} // namespace velorin
