/*
 * Builds inputs for the cache tests: a one-second tone encoded by an external ffmpeg process, with
 * lyrics in its tags if some are given, and a gzip wrapper around a byte array. Neither function
 * keeps state between calls. The audio one reports failure by an empty path, which the caller has
 * to check.
 */
#include "audio_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/unsynchronizedlyricsframe.h>

namespace velorin::test {

QString makeTaggedAudio(const QString& folder, const QString& format, const QString& lyrics)
{
    const QString path = QDir(folder).filePath(QStringLiteral("fixture.") + format);
    QStringList args{"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
    // ffmpeg writes mp3 lyrics as a TXXX frame, so the USLT frame is added with TagLib below.
    if (format != QLatin1String("mp3") && !lyrics.isEmpty())
        args << "-metadata" << (QStringLiteral("lyrics=") + lyrics);
    args << "-y" << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0 || !QFile::exists(path))
        return {};
    if (format == QLatin1String("mp3") && !lyrics.isEmpty()) {
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        auto* frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
        frame->setLanguage("eng");
        frame->setText(TagLib::String(lyrics.toStdString(), TagLib::String::UTF8));
        // The tag takes ownership of the frame, so it is not deleted here; true creates the ID3v2
        // tag if there is none.
        file.ID3v2Tag(true)->addFrame(frame);
        if (!file.save())
            return {};
    }
    return path;
}

QByteArray gzipped(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (char c : data) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    const QByteArray z = qCompress(data); // 4-byte length, zlib header, deflate, adler32
    // Dropping 6 bytes in front (length, zlib header) and 4 behind (adler32) leaves the bare
    // deflate data.
    QByteArray out = QByteArray::fromHex("1f8b0800000000000003") + z.mid(6, z.size() - 10);
    // The gzip trailer is the CRC-32 and then the uncompressed size, least significant byte first.
    for (quint32 v : {crc, quint32(data.size())})
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xff);
    return out;
}

} // namespace velorin::test
