#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace velorin {

enum class LogLevel { trace, debug, info, warning, error, fatal };

// Everything the logger needs from outside, so tests can inject a folder and a clock.
struct LoggingOptions {
    QString supportFolder;              // application-support folder; empty fails
    bool debugMode = false;             // "debugMode" of the "other" settings record
    std::function<QDateTime()> now;     // defaults to the local wall clock
};

// Prepares the logs folder, deletes entries older than 7 whole days and builds the logger.
// Throws std::runtime_error("Unable to get application support directory") without a folder.
void initLogging(const LoggingOptions& options);

// The folder of the daily files; empty before initLogging.
QString logsFolder();

// The day's file for a local date: logsFolder / "velorin-yyyy-MM-dd.log".
QString logFilePathFor(const QDate& date);

void logMessage(LogLevel level, const QString& message);
void logMessage(LogLevel level, const QVariant& message);

inline void logTrace(const QString& m) { logMessage(LogLevel::trace, m); }
inline void logDebug(const QString& m) { logMessage(LogLevel::debug, m); }
inline void logInfo(const QString& m) { logMessage(LogLevel::info, m); }
inline void logWarning(const QString& m) { logMessage(LogLevel::warning, m); }
inline void logError(const QString& m) { logMessage(LogLevel::error, m); }
inline void logTrace(const QVariant& m) { logMessage(LogLevel::trace, m); }
inline void logDebug(const QVariant& m) { logMessage(LogLevel::debug, m); }
inline void logInfo(const QVariant& m) { logMessage(LogLevel::info, m); }
inline void logWarning(const QVariant& m) { logMessage(LogLevel::warning, m); }
inline void logError(const QVariant& m) { logMessage(LogLevel::error, m); }
inline void logTrace(const char* m) { logMessage(LogLevel::trace, QString::fromUtf8(m)); }
inline void logDebug(const char* m) { logMessage(LogLevel::debug, QString::fromUtf8(m)); }
inline void logInfo(const char* m) { logMessage(LogLevel::info, QString::fromUtf8(m)); }
inline void logWarning(const char* m) { logMessage(LogLevel::warning, QString::fromUtf8(m)); }
inline void logError(const char* m) { logMessage(LogLevel::error, QString::fromUtf8(m)); }

// The text a message of any kind is logged as: sequences and maps as JSON with a two-blank indent.
QString logText(const QVariant& message);

// Whether an entry of this level passes the current threshold (debug before initLogging).
bool logLevelEnabled(LogLevel level);

// The lines of one entry, as written to the file.
QStringList formatLogEntry(LogLevel level, const QString& message, const QDateTime& at, qint64 elapsedMicros);

// Deletes every entry of `folder` (recursively) whose age in whole days is greater than 7.
void deleteExpiredLogs(const QString& folder, const QDateTime& now);

// Receives every entry that passes the threshold, before it is written. Tests use it to assert log lines.
class LogTap {
public:
    using Callback = std::function<void(LogLevel, const QString&)>;
    explicit LogTap(Callback callback);
    ~LogTap();
    LogTap(const LogTap&) = delete;
    LogTap& operator=(const LogTap&) = delete;

private:
    int m_id;
};

} // namespace velorin
