#pragma once

#include "database/song_row.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velorin {

class DownloadManager;

// What the download settings panel reaches; the defaults are the program's own.
struct DownloadSettingsEnvironment {
    std::function<DownloadManager*()> manager;
    // The folder picker; empty when nothing was chosen.
    std::function<QString(const QString& title, const QString& start)> pickFolder;
    std::function<void()> saveSettings;
    std::function<void()> close;
    std::function<void(const QString&)> showLoading;
    std::function<void()> hideLoading;
    std::function<void(const QString&)> showSuccess;
    std::function<void(const QString&)> showError;

    static DownloadSettingsEnvironment programDefaults();
};

// The panel before songs are downloaded: the folder and the quality, then "Start Download".
class DownloadSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The songs to download, as SongRow values; the panel sets them when it is made.
    Q_PROPERTY(QVariantList songs READ songsVariant WRITE setSongsVariant NOTIFY songsChanged)
    // Or the row keys of the songs (a selection, maybe a whole long list): the queue reads them.
    Q_PROPERTY(QStringList songKeys READ songKeys WRITE setSongKeys NOTIFY songsChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString startText READ startText CONSTANT)
    Q_PROPERTY(QString locationTitle READ locationTitle CONSTANT)
    Q_PROPERTY(QString changeText READ changeText CONSTANT)
    Q_PROPERTY(QString qualityTitle READ qualityTitle CONSTANT)
    Q_PROPERTY(QString folder READ folder NOTIFY settingsChanged)
    // { label, selected } per offered quality, highest first.
    Q_PROPERTY(QVariantList qualities READ qualities NOTIFY settingsChanged)
public:
    explicit DownloadSettingsController(QObject* parent = nullptr);
    DownloadSettingsController(QList<SongRow> songs, DownloadSettingsEnvironment environment, QObject* parent = nullptr);

    QVariantList songsVariant() const;
    void setSongsVariant(const QVariantList& songs);
    QStringList songKeys() const { return m_songKeys; }
    void setSongKeys(const QStringList& keys);
    static QString title();
    static QString startText();
    static QString locationTitle();
    static QString changeText();
    static QString qualityTitle();
    QString folder() const { return m_folder; }
    QVariantList qualities() const;

    Q_INVOKABLE void chooseQuality(int index);
    Q_INVOKABLE void changeFolder();
    Q_INVOKABLE void startDownload();
    QCoro::Task<int> addSongsToDownloadQueue();

signals:
    void songsChanged();
    void settingsChanged();

private:
    QList<SongRow> m_songs;
    QStringList m_songKeys;
    DownloadSettingsEnvironment m_env;
    QString m_folder;
};

// Opens the panel in the popup layer for `songs` (song menus, "Download All", selections).
void showDownloadSettingsPanel(QList<SongRow> songs);
// The same, returning once the panel has closed.
QCoro::Task<> openDownloadSettingsPanel(QList<SongRow> songs);
// The panel for the songs of these row keys (multi-select).
void showDownloadSettingsPanelForKeys(QStringList songKeys);

} // namespace velorin
