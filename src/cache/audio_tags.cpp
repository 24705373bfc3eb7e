/*
 * Reads a file's lyric through TagLib's format-independent property map, joining several stored
 * values with line breaks.
 */
#include "cache/audio_tags.h"

#include <QFile>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <stdexcept>

namespace velorin {

QString readLyricsFromTags(const QString& path)
{
    // TagLib maps USLT, Xiph LYRICS and MP4 ©lyr all to the "LYRICS" property.
    const QByteArray native = QFile::encodeName(path);
    // false skips reading the audio properties, such as length and bitrate, which the lyric does
    // not need.
    TagLib::FileRef ref(native.constData(), false);
    if (ref.isNull() || !ref.file() || !ref.file()->isValid())
        throw std::runtime_error("unsupported or unreadable audio file: " + path.toStdString());
    const TagLib::PropertyMap props = ref.file()->properties();
    const auto it = props.find("LYRICS");
    if (it == props.end() || it->second.isEmpty())
        return {};
    QStringList parts;
    for (const auto& value : it->second)
        parts << QString::fromStdWString(value.toWString());
    // Trimming only decides whether there is any text; a lyric that has some keeps its outer
    // whitespace.
    return parts.join(QLatin1Char('\n')).trimmed().isEmpty() ? QString() : parts.join(QLatin1Char('\n'));
}

} // namespace velorin
