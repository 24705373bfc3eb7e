// Feeds arbitrary bytes as JSON to every Navidrome reader and the lyric converters.
// fuzz-covers: src/model/json_fields.cpp src/model/navidrome_readers.cpp src/model/server_lyrics.cpp
#include "model/json_fields.h"
#include "model/navidrome_readers.h"
#include "model/read_error.h"
#include "model/server_lyrics.h"

#include <QJsonArray>

#include <cstddef>
#include <cstdint>

using namespace velorin;

namespace {
// Runs one object through seven readers, whatever kind of item it resembles. Each call has its own
// try block, so a ReadError from one reader does not keep the later ones from seeing the object.
void readObject(const QJsonObject& o)
{
    const QString server = QStringLiteral("N");
    // Turning the result into text runs the writing side on the parsed values too.
    try { (void)parseNavidromeSubsonicSong(o, server).toString(); } catch (const ReadError&) {}
    try { (void)parseNavidromeArtist(o, server); } catch (const ReadError&) {}
    try { (void)parseNavidromeGenre(o, server); } catch (const ReadError&) {}
    try { (void)parseNavidromeSong(o, server); } catch (const ReadError&) {}
    try { (void)parseNavidromeAlbum(o, server).toString(); } catch (const ReadError&) {}
    try { (void)parseNavidromeNativeArtist(o, server).toJsonText(); } catch (const ReadError&) {}
    try { (void)parseNavidromePlaylist(o, server); } catch (const ReadError&) {}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)structuredLyricsToLrc(QString::fromUtf8(bytes));
    try {
        const QJsonValue document = json::parseDocument(bytes);
        if (document.isObject()) {
            readObject(document.toObject());
        } else {
            // For a bare value such as 5 or null, toArray gives an empty array: the loop does
            // nothing and the two converters still run on an empty list.
            const QJsonArray list = document.toArray();
            for (const QJsonValue& item : list)
                if (item.isObject())
                    readObject(item.toObject());
            // Unlike the readers, the converters get the whole list, including items that are not
            // objects.
            try { (void)trackEventsToLrc(list); } catch (const ReadError&) {}
            try { (void)jellyfinLyricsToLrc(list); } catch (const ReadError&) {}
        }
    } catch (const ReadError&) {
    }
    return 0;
}
