#pragma once

#include "database/song_row.h"
#include "player/mpv/audio_proxy_control.h"
#include "support/log_capture.h"
#include "support/temp_app_folder.h"

#include <QList>
#include <QString>

#include <memory>

namespace velorin::test {

// A fresh profile: its own folders, an open preference store and every start-up global at
// its first value. The database is closed and the store put away when it goes.
class StartupFixture {
public:
    StartupFixture();
    ~StartupFixture();
    StartupFixture(const StartupFixture&) = delete;
    StartupFixture& operator=(const StartupFixture&) = delete;

    QString preferencesPath() const;
    // Writes a record as the program stores it.
    void store(const QString& key, const QJsonObject& json);

    TempAppFolder folder;
    LogCapture log;
};

// Songs "0" … "n-1" of server "S1", stored with an empty local_song row each.
QList<SongRow> storeSongs(int n);

// Opens one local file for every queue item.
class FileProxy : public AudioProxyControl {
public:
    explicit FileProxy(QString path) : m_path(std::move(path)) {}
    bool isRunning() const override { return true; }
    QCoro::Task<> restart() override { co_return; }
    MediaItem mediaForItem(const QueueItem& item) override;
    QStringList opened;

private:
    QString m_path;
};

// Writes a sine tone with sox; false when sox fails.
bool writeTone(const QString& path, double seconds);

} // namespace velorin::test
