#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <optional>

namespace velorin {

// The key-value preference store: one JSON file in the application-support folder, loaded once.
// Reads are answered from memory; a write changes memory at once and reaches the disk in the
// background, atomically (QSaveFile), so a crash never leaves a half-written file behind.
class PreferenceStore : public QObject {
    Q_OBJECT
public:
    explicit PreferenceStore(QObject* parent = nullptr);
    ~PreferenceStore() override;

    // The program's one store.
    static PreferenceStore& instance();
    // "preferences.json" in the application-support folder.
    static QString defaultFilePath();

    // Loads `filePath`. A file that cannot be read or is not a JSON object is kept aside
    // as a backup (see backupPath) and the store starts empty; the log says why.
    void open(const QString& filePath = defaultFilePath());
    // Writes what is pending and forgets everything; reads give none afterwards.
    void close();
    bool isOpen() const { return m_open; }
    QString filePath() const { return m_path; }
    // Where the last unreadable file was moved; empty when none was.
    QString backupPath() const { return m_backupPath; }

    bool contains(const QString& key) const;
    // The text under `key`; none when absent, not a text, or the store is not open.
    std::optional<QString> text(const QString& key) const;
    // The integer under `key`; none when absent, not a whole number, or the store is not open.
    std::optional<qint64> integer(const QString& key) const;

    // Writes are ignored while the store is not open.
    void setText(const QString& key, const QString& value);
    void setInteger(const QString& key, qint64 value);
    void remove(const QString& key);

    // Blocks until every change made so far is on disk (exit, tests).
    void flush();

private:
    void scheduleWrite();
    void writeNow();
    void reportWriteFailure(const QString& error);

    QJsonObject m_values;
    QString m_path;
    QString m_backupPath;
    bool m_open = false;
    bool m_writeScheduled = false;
    QThreadPool m_writer;  // one thread, so writes reach the disk in order
};

} // namespace velorin
