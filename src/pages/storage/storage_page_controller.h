#pragma once

#include "cache/storage_usage.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velorin {

// What the storage page reaches around it; the defaults are the program's own.
struct StoragePageEnvironment {
    // None until a measurement has landed.
    std::function<std::optional<StorageUsage>()> currentUsage;
    std::function<QCoro::Task<>()> computeUsage;
    // Calls `changed` after each measurement that lands while `context` lives; may be empty.
    std::function<void(QObject* context, std::function<void()> changed)> followUsage;
    // Folders under vl_caches of the temporary folder, and the song whose cache files stay.
    std::function<QCoro::Task<>(QStringList names, QString sparedSongId)> cleanFolders;
    // The row id of the song in play (its cache files are named by it), empty without one.
    std::function<QString()> playingSongId;
    std::function<void(const QString&)> showLoading;
    std::function<void()> hideLoading;

    static StoragePageEnvironment programDefaults();
};

// Route "settings/storage": the disk space of the audio cache, the image cache and the rest,
// as a ring chart and three cards; the two caches can be cleaned. It measures when it opens and
// after each cleaning, and shows each measurement as it lands; opened before any has, it shows
// no figures until the first comes.
class StoragePageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    // { value, colour, legend, label } per ring section, in chart order.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY usageChanged)
    // { key, title, size, note, cleanable } per card.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY usageChanged)
    Q_PROPERTY(QString cleanText READ cleanText CONSTANT)
    // False until the figures are known.
    Q_PROPERTY(bool measured READ measured NOTIFY usageChanged)
    Q_PROPERTY(int touchedSection READ touchedSection WRITE setTouchedSection NOTIFY touchedSectionChanged)
public:
    explicit StoragePageController(QObject* parent = nullptr);
    explicit StoragePageController(StoragePageEnvironment environment, QObject* parent = nullptr);

    static QString title();
    static QString cleanText();
    QVariantList sections() const;
    QVariantList cards() const;
    int touchedSection() const { return m_touched; }
    void setTouchedSection(int index);
    const StorageUsage& usage() const { return m_usage; }
    bool measured() const { return m_measured; }

    Q_INVOKABLE void clean(const QString& key);
    QCoro::Task<> cleanAudioCache();
    QCoro::Task<> cleanMetadataCache();

signals:
    void usageChanged();
    void touchedSectionChanged();

private:
    QCoro::Task<> cleanAndMeasure(QStringList names, QString sparedSongId);
    QCoro::Task<> measure();
    void showCurrentUsage();

    StoragePageEnvironment m_env;
    StorageUsage m_usage;
    bool m_measured = false;
    int m_touched = -1;
};

} // namespace velorin
