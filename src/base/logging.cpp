/*
 * Formats log entries and appends them to one file a day, with copies to registered taps and, if
 * asked, to stderr. The functions share one LogState behind a mutex that is not recursive.
 * logMessage() checks the threshold, copies what it needs under the lock and releases it before
 * calling taps and the sink, since the sink asks logsFolder(), which locks again. Before
 * initLogging() there is no logger, so entries reach only taps and stderr. initLogging() clears
 * out old entries, then installs folder, clock, threshold and logger together.
 */
#include "base/logging.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>

namespace velorin {
namespace {

// Appends each entry to the day's file; the date is taken at write time.
class DailyLogSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit DailyLogSink(std::function<QDateTime()> now) : m_now(std::move(now)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        // Runs under the sink's own mutex and takes the state's mutex through logFilePathFor(), so
        // the caller must not hold that one.
        const QString path = logFilePathFor(m_now().date());
        QFile file(path);
        if (!file.open(QIODevice::Append | QIODevice::WriteOnly))
            return;
        // The payload already holds the finished lines and their last newline, so no spdlog
        // formatting is applied.
        file.write(msg.payload.data(), static_cast<qint64>(msg.payload.size()));
        file.close();
    }
    // Nothing to flush: each entry closes its file.
    void flush_() override {}

private:
    std::function<QDateTime()> m_now;
};

// `start` is the zero of the elapsed times, first set when the state is created and again by
// initLogging().
struct LogState {
    QMutex mutex;
    QString folder;
    LogLevel threshold = LogLevel::debug;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    QDateTime start = QDateTime::currentDateTime();
    std::shared_ptr<spdlog::logger> logger;
    std::map<int, LogTap::Callback> taps;
    int nextTap = 1;
    // Read once, when the state is created; unset or not a number means off.
    bool toStderr = qEnvironmentVariableIntValue("VELORIN_LOG_STDERR") != 0;
};

LogState& state()
{
    static LogState s;
    return s;
}

const char* label(LogLevel level)
{
    switch (level) {
    case LogLevel::trace: return "  TRACE";
    case LogLevel::debug: return "  DEBUG";
    case LogLevel::info: return "   INFO";
    case LogLevel::warning: return "WARNING";
    case LogLevel::error: return "  ERROR";
    case LogLevel::fatal: return "  FATAL";
    }
    return "   INFO";
}

QString sign(LogLevel level)
{
    switch (level) {
    case LogLevel::trace: return QString();
    case LogLevel::debug: return QStringLiteral("🐛");
    case LogLevel::info: return QStringLiteral("💡");
    case LogLevel::warning: return QString::fromUtf8("\u26A0\uFE0F");
    case LogLevel::error: return QStringLiteral("⛔");
    case LogLevel::fatal: return QStringLiteral("👾");
    }
    return QString();
}

spdlog::level::level_enum toSpd(LogLevel level)
{
    switch (level) {
    case LogLevel::trace: return spdlog::level::trace;
    case LogLevel::debug: return spdlog::level::debug;
    case LogLevel::info: return spdlog::level::info;
    case LogLevel::warning: return spdlog::level::warn;
    case LogLevel::error: return spdlog::level::err;
    case LogLevel::fatal: return spdlog::level::critical;
    }
    return spdlog::level::info;
}

// QJsonDocument indents by four blanks; the log wants two.
void writeJson(const QJsonValue& value, int depth, QString& out)
{
    // The opening bracket goes where the caller stands; only inner lines and the closing bracket
    // are padded. {"a":[1]} puts "a" after two blanks, 1 after four and the inner closing bracket
    // after two.
    const QString pad(depth * 2, QLatin1Char(' '));
    const QString inner((depth + 1) * 2, QLatin1Char(' '));
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) { out += QStringLiteral("[]"); return; }
        out += QStringLiteral("[\n");
        for (qsizetype i = 0; i < array.size(); ++i) {
            out += inner;
            writeJson(array.at(i), depth + 1, out);
            out += i + 1 < array.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        out += pad + QLatin1Char(']');
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) { out += QStringLiteral("{}"); return; }
        out += QStringLiteral("{\n");
        qsizetype i = 0;
        for (auto it = object.begin(); it != object.end(); ++it, ++i) {
            out += inner;
            // QJsonDocument takes only arrays and objects, so the key is wrapped in an array for
            // its quoting and escaping, and the brackets are cut off: ["a"] becomes "a".
            out += QString::fromUtf8(QJsonDocument(QJsonArray{it.key()}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
            out += QStringLiteral(": ");
            writeJson(it.value(), depth + 1, out);
            out += i + 1 < object.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        out += pad + QLatin1Char('}');
    } else {
        out += QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    }
}

QString elapsedText(qint64 micros)
{
    // A clock set back since the start would give a negative time.
    if (micros < 0) micros = 0;
    const qint64 hours = micros / 3'600'000'000LL;
    const qint64 minutes = (micros / 60'000'000LL) % 60;
    const qint64 seconds = (micros / 1'000'000LL) % 60;
    const qint64 rest = micros % 1'000'000LL;
    // 3'723'004'000 microseconds give 1:02:03.004000; hours are not padded and run past 24.
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(rest, 6, 10, QLatin1Char('0'));
}

} // namespace

QString logsFolder()
{
    QMutexLocker lock(&state().mutex);
    return state().folder;
}

QString logFilePathFor(const QDate& date)
{
    return QDir(logsFolder()).filePath(QStringLiteral("velorin-") + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
}

QString logText(const QVariant& message)
{
    const int type = message.typeId();
    if (type == QMetaType::QString)
        return message.toString();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList || type == QMetaType::QJsonArray
        || type == QMetaType::QVariantMap || type == QMetaType::QJsonObject || type == QMetaType::QVariantHash) {
        QString out;
        writeJson(QJsonValue::fromVariant(message), 0, out);
        return out;
    }
    if (type == QMetaType::QJsonValue) {
        QString out;
        writeJson(message.toJsonValue(), 0, out);
        return out;
    }
    if (!message.isValid())
        return QStringLiteral("null");
    return message.toString();
}

QStringList formatLogEntry(LogLevel level, const QString& message, const QDateTime& at, qint64 elapsedMicros)
{
    const QString prefix = QString::fromLatin1(label(level)) + QLatin1Char(' ');
    QStringList lines;
    lines << prefix + at.time().toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral(" (+") + elapsedText(elapsedMicros) + QLatin1Char(')');
    const QString s = sign(level);
    // Each line of the message gets the level and sign, so a message of two lines gives three with
    // the time line; an empty message still gives two.
    for (const QString& line : message.split(QLatin1Char('\n')))
        lines << prefix + s + QLatin1Char(' ') + line;
    return lines;
}

void deleteExpiredLogs(const QString& folder, const QDateTime& now)
{
    constexpr qint64 microsPerDay = 86'400'000'000LL;
    // Collect first: deleting while iterating would skip entries.
    QStringList expired;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const qint64 ageMicros = info.lastModified().msecsTo(now) * 1000;
        // Whole days by integer division: 7 days 23 hours gives 7 and stays, 8 days gives 8 and
        // goes.
        if (ageMicros / microsPerDay > 7)
            expired << info.absoluteFilePath();
    }
    for (const QString& path : expired) {
        QFileInfo info(path);
        // exists() follows links, so a dangling link needs the second test to be removed.
        if (!info.exists() && !info.isSymLink())
            continue; // already gone with its folder
        if (info.isDir() && !info.isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

void initLogging(const LoggingOptions& options)
{
    if (options.supportFolder.isEmpty())
        throw std::runtime_error("Unable to get application support directory");
    auto& s = state();
    const QString folder = QDir(options.supportFolder).filePath(QStringLiteral("vl_caches/logs"));
    QDir().mkpath(folder);
    auto now = options.now ? options.now : [] { return QDateTime::currentDateTime(); };
    deleteExpiredLogs(folder, now());

    auto sink = std::make_shared<DailyLogSink>(now);
    sink->set_pattern("%v");
    auto logger = std::make_shared<spdlog::logger>("velorin", sink);
    // logMessage() has filtered already, so spdlog lets everything through.
    logger->set_level(spdlog::level::trace);
    logger->set_error_handler([](const std::string&) {}); // a failing write never reaches the caller

    // The clock is called with the mutex held, here and in logMessage(), so an injected one must
    // not log or ask for the folder: it would deadlock.
    QMutexLocker lock(&s.mutex);
    s.folder = folder;
    s.now = now;
    s.start = now();
    s.threshold = options.debugMode ? LogLevel::debug : LogLevel::info;
    s.logger = std::move(logger);
}

bool logLevelEnabled(LogLevel level)
{
    QMutexLocker lock(&state().mutex);
    // Relies on the enum's order. Trace is refused whatever the threshold; with debugMode off,
    // debug (1) is below info (2).
    return level != LogLevel::trace && static_cast<int>(level) >= static_cast<int>(state().threshold);
}

void logMessage(LogLevel level, const QString& message)
{
    auto& s = state();
    if (!logLevelEnabled(level))
        return;
    std::shared_ptr<spdlog::logger> logger;
    std::vector<LogTap::Callback> taps;
    QDateTime at;
    qint64 elapsed = 0;
    bool toStderr = false;
    {
        QMutexLocker lock(&s.mutex);
        logger = s.logger;
        for (const auto& [id, tap] : s.taps)
            taps.push_back(tap);
        at = s.now();
        // Counted in milliseconds, so the last three digits of the microseconds are always 0.
        elapsed = s.start.msecsTo(at) * 1000;
        toStderr = s.toStderr;
    }
    // Copies, called unlocked: a tap may ask for logsFolder() or create another tap without a
    // deadlock.
    for (const auto& tap : taps)
        tap(level, message);
    if (!logger && !toStderr)
        return;
    // One text with its closing newline, handed over in a single call, so entries from several
    // threads do not mix in the file.
    const QByteArray text = (formatLogEntry(level, message, at, elapsed).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    // This overload takes the text as it is, so braces in a message are not format fields.
    if (logger)
        logger->log(toSpd(level), spdlog::string_view_t(text.constData(), static_cast<size_t>(text.size())));
    if (toStderr)
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
}

void logMessage(LogLevel level, const QVariant& message)
{
    // Checked here too, so a dropped message is never turned into JSON.
    if (!logLevelEnabled(level))
        return;
    logMessage(level, logText(message));
}

LogTap::LogTap(Callback callback)
{
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    // Ids only grow and the map is ordered by them, so taps are called in order of creation.
    m_id = s.nextTap++;
    s.taps.emplace(m_id, std::move(callback));
}

LogTap::~LogTap()
{
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    s.taps.erase(m_id);
}

} // namespace velorin
