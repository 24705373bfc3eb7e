// Feeds arbitrary bytes to the XML document parser and every Subsonic reader.
// fuzz-covers: src/model/xml_node.cpp src/model/subsonic_readers.cpp
#include "model/read_error.h"
#include "model/subsonic_readers.h"
#include "model/xml_node.h"

#include <cstddef>
#include <cstdint>

using namespace velorin;

namespace {
// Offers each child element to the five readers regardless of its tag, then descends into it. The
// separate try blocks keep a ReadError in one reader from hiding the element from the next.
void readAll(const XmlNode& node, int depth)
{
    const QString server = QStringLiteral("S");
    for (const XmlNode& child : childElements(node)) {
        try { (void)parseSubsonicSong(child, server); } catch (const ReadError&) {}
        try { (void)parseSubsonicAlbum(child, server); } catch (const ReadError&) {}
        try { (void)parseSubsonicArtist(child, server).toString(); } catch (const ReadError&) {}
        try { (void)parseSubsonicPlaylist(child, server).toString(); } catch (const ReadError&) {}
        try { (void)parseSubsonicGenre(child, server).toJsonText(); } catch (const ReadError&) {}
        // The last call that recurses has depth 7, so nine levels below the root are read at most.
        if (depth < 8)
            readAll(child, depth + 1);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Bytes that are not a readable document end here with a ReadError, which is an expected
    // outcome.
    try {
        const XmlNode root = parseXmlDocument(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        (void)root.textContent();
        readAll(root, 0);
    } catch (const ReadError&) {
    }
    return 0;
}
