/*
 * Interprets a failure held as a kind plus a detail string: whether a retry may help, what to log,
 * and how to store and restore it. The detail's format matters, since bytes() parses the pair
 * bytesDetail() writes and transient() reads a leading status number. One name table serves both
 * storing and restoring, so the two directions agree.
 */
#include "player/downloads/download_failure.h"

#include <QStringList>

namespace velorin {

// The separator has to stay the one bytes() splits on: 1024 of 4096 becomes "1024 / 4096".
QString DownloadFailure::bytesDetail(qint64 got, qint64 of)
{
    return QStringLiteral("%1 / %2").arg(got).arg(of);
}

// Reverses bytesDetail(). Any detail of another shape gives none, so it can be called whatever the
// kind. Only the first number is checked for being negative; the second is returned as read.
std::optional<std::pair<qint64, qint64>> DownloadFailure::bytes() const
{
    const QStringList parts = detail.split(QStringLiteral(" / "));
    if (parts.size() != 2)
        return std::nullopt;
    bool gotOk = false;
    bool ofOk = false;
    const qint64 got = parts[0].toLongLong(&gotOk);
    const qint64 of = parts[1].toLongLong(&ofOk);
    if (!gotOk || !ofOk || got < 0)
        return std::nullopt;
    return std::pair{got, of};
}

// True where the same request may succeed later. Kinds not listed here count as lasting.
bool DownloadFailure::transient() const
{
    switch (kind) {
    case DownloadFailureKind::connectTimeout:
    case DownloadFailureKind::stalled:
    case DownloadFailureKind::connection:
    case DownloadFailureKind::cut:
        return true;
    case DownloadFailureKind::httpStatus: {
        // a busy or restarting server; a refusal stays a refusal ("503: Busy" carries its words)
        const int status = detail.section(u':', 0, 0).toInt();
        // Of the 4xx codes only 408 (timeout) and 429 (too many requests) can pass with time. A
        // detail without a leading number converts to 0 and so counts as lasting.
        return status >= 500 || status == 408 || status == 429;
    }
    default:
        return false;
    }
}

QString DownloadFailure::logText() const
{
    // Joins label and detail with a full-width colon, or gives the label alone when there is no
    // detail.
    const auto with = [this](const char* what) {
        return detail.isEmpty() ? QString::fromUtf8(what) : QString::fromUtf8(what) + QStringLiteral("：") + detail;
    };
    // Without a default label, compilers can warn when a new kind has no text here; a value
    // outside the list falls through to the bare detail.
    switch (kind) {
    case DownloadFailureKind::none: return {};
    case DownloadFailureKind::connectTimeout: return with("连接超时");
    case DownloadFailureKind::stalled: return with("服务器长时间没有发送数据");
    case DownloadFailureKind::connection: return with("连接失败");
    case DownloadFailureKind::cut: return with("传输提前结束");
    case DownloadFailureKind::notAudio: return with("服务器返回的不是音频");
    case DownloadFailureKind::httpStatus: return with("HTTP 状态");
    case DownloadFailureKind::partialAnswer: return with("服务器只发送了文件的一部分");
    case DownloadFailureKind::noServer: return with("歌曲所在的服务器不存在");
    case DownloadFailureKind::storage: return with("无法写入文件");
    case DownloadFailureKind::cancelled: return with("已取消");
    case DownloadFailureKind::other: return with("错误");
    }
    return detail;
}

namespace {

// One row of the table that kindName() searches by kind and fromStored() by name; a new kind needs
// a row to survive storing.
struct KindName {
    DownloadFailureKind kind;
    const char* name;
};

// Stored names: fixed once written, whatever the enum's order becomes.
constexpr KindName kKindNames[] = {
    {DownloadFailureKind::connectTimeout, "connectTimeout"},
    {DownloadFailureKind::stalled, "stalled"},
    {DownloadFailureKind::connection, "connection"},
    {DownloadFailureKind::cut, "cut"},
    {DownloadFailureKind::notAudio, "notAudio"},
    {DownloadFailureKind::httpStatus, "httpStatus"},
    {DownloadFailureKind::partialAnswer, "partialAnswer"},
    {DownloadFailureKind::noServer, "noServer"},
    {DownloadFailureKind::storage, "storage"},
    {DownloadFailureKind::cancelled, "cancelled"},
    {DownloadFailureKind::other, "other"},
};

} // namespace

// Empty for a kind without a row, which includes none.
QString DownloadFailure::kindName() const
{
    for (const KindName& entry : kKindNames)
        if (entry.kind == kind)
            return QString::fromLatin1(entry.name);
    return {};
}

DownloadFailure DownloadFailure::fromStored(const QString& kindName, const QString& detail)
{
    for (const KindName& entry : kKindNames)
        if (kindName == QLatin1String(entry.name))
            return {entry.kind, detail};
    // An unknown or empty name gives a default-constructed failure, and the stored detail is
    // dropped with it.
    return {};
}

} // namespace velorin
