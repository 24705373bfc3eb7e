#pragma once

#include "model/lyrics_info.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velorin {

class HttpClient;

// How long the user's lyric API may take: its silence, and the whole request.
inline constexpr int kLyricApiIdleTimeoutMs = 10000;
inline constexpr int kLyricApiTimeoutMs = 20000;

// What the user's lyric API is asked for one song.
struct CustomLyricsRequest {
    QString album;
    QString artist;
    std::optional<QString> authentication;   // sent as "Authorization" whenever set, even empty
    qint64 duration = 0;                      // whole seconds
    int limit = 1;
    std::optional<QString> path;
    QString title;
    QString lyricUrl;
    int idleTimeoutMs = kLyricApiIdleTimeoutMs;
    int timeoutMs = kLyricApiTimeoutMs;
};

// The largest lyric taken from outside; a longer one is refused (no song's words come near it).
inline constexpr qsizetype kMaxLyricBytes = 256 * 1024;
// Whether a lyric text is within that size (in UTF-8, as it is stored).
bool isSaneLyricSize(const QString& lyric);

// The hits of one reply: a JSON list of {"title", "artist", "id"?, "lyrics"} when the content type
// says JSON (empty when the body is not such a list), otherwise the whole body as one lyric.
// A lyric larger than kMaxLyricBytes is left out.
QList<LyricsInfo> readCustomLyricsReply(const QByteArray& contentType, const QByteArray& body,
                                        const CustomLyricsRequest& request);

// Asks the user's lyric API; a failure is logged and answers no hits, it never raises. The
// reply is bounded in size and time and read beside the UI loop.
QCoro::Task<QList<LyricsInfo>> requestCustomLyrics(CustomLyricsRequest request, HttpClient* client = nullptr);

// The lyric the user chose, posted to the lyric API's confirm address.
struct LyricConfirmation {
    QString title;
    QString artist;
    QString album;
    QString lyrics;
    QString path;
    std::optional<QString> lyricsId;
};

// Answers true on success ("歌词确认成功"), false on any failure ("歌词确认失败：…").
QCoro::Task<bool> confirmLyric(QString confirmUrl, std::optional<QString> authentication, LyricConfirmation lyric,
                               HttpClient* client = nullptr);

} // namespace velorin
