#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace velorin {

// Why one download did not end in a file.
enum class DownloadFailureKind {
    none,
    connectTimeout, // the connection did not stand within its time
    stalled,        // the server sent nothing for the idle time
    connection,     // the connection failed or was reset
    cut,            // the answer ended before the whole file came
    notAudio,       // the server answered with something that is not the song (its message in `detail`)
    httpStatus,     // the server refused (its status in `detail`)
    partialAnswer,  // the server sent a part of the file that was not asked for (206)
    noServer,       // the song's server is no longer configured
    storage,        // the file could not be written in the download folder
    cancelled,      // paused, deleted or cleared by the user
    other,
};

struct DownloadFailure {
    DownloadFailureKind kind = DownloadFailureKind::none;
    QString detail;   // the server's own words, a status or numbers; never a credential

    bool failed() const { return kind != DownloadFailureKind::none; }
    // Worth another try after a pause: the network or the server may be back by then.
    bool transient() const;
    // One line for the log.
    QString logText() const;

    // The bytes a transfer got and the bytes it should have got (0 when not known), kept in
    // `detail` in one form whatever the language ("1323044 / 57296875"); pages write them out.
    static QString bytesDetail(qint64 got, qint64 of);
    // The two counts when `detail` holds them.
    std::optional<std::pair<qint64, qint64>> bytes() const;

    // The kind as it is stored with its task ("" for none), and back (none for an unknown name).
    QString kindName() const;
    static DownloadFailure fromStored(const QString& kindName, const QString& detail);
};

} // namespace velorin
