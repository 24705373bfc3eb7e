#pragma once

#include <QByteArray>
#include <QString>

namespace velorin::test {

// A one-second sine file of `format` ("mp3", "flac", "ogg", "opus", "m4a") in `folder`,
// with `lyrics` in its tags (an ID3v2 USLT frame for mp3, the format's own field otherwise).
// Empty when ffmpeg could not make it.
QString makeTaggedAudio(const QString& folder, const QString& format, const QString& lyrics);

// One gzip member holding `data` (qCompress's deflate stream in gzip framing).
QByteArray gzipped(const QByteArray& data);

} // namespace velorin::test
