#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

namespace velorin {

// The servers (by origin) that answered a HEAD for a stream chunked or without a length. Such
// a server never gives one that way, and each HEAD may start a transcoder that then waits for
// a reader: their streams are not probed again while the program runs.
class LengthlessHeads {
public:
    bool covers(const QUrl& url) const;
    void remember(const QUrl& url);
    void clear();

private:
    QSet<QString> m_origins;
};

// The program's one list (the window's loop only).
LengthlessHeads& lengthlessHeads();

// What the "content-length" header of a HEAD answer says: its value, -1 when there is none.
// The answer gives no length when it is chunked, whatever it says besides.
qint64 headContentLength(const QByteArray& contentLength, const QByteArray& transferEncoding);

} // namespace velorin
