// fuzz-covers: src/model/xml_node.cpp src/model/plex/plex_readers.cpp src/model/plex/plex_attributes.cpp src/server/plex/plex_resources.cpp src/server/plex/plex_server_info.cpp src/server/plex/plex_user.cpp
// Feeds arbitrary bytes to the XML document parser and every Plex reader: items, account,
// resources, sections, server identity and lyric lines.
#include "model/plex/plex_readers.h"
#include "model/read_error.h"
#include "model/xml_node.h"
#include "server/plex/plex_resources.h"
#include "server/plex/plex_server_info.h"
#include "server/plex/plex_service.h"
#include "server/plex/plex_user.h"

#include <cstddef>
#include <cstdint>

using namespace velorin;

namespace {
// Tries the readers on each child element whatever its tag, then descends. The node passed in is
// only a container here, so the document's root is not itself given to a reader.
void readAll(const XmlNode& node, int depth)
{
    const QString section = QStringLiteral("1");
    const QString server = QStringLiteral("S");
    for (const XmlNode& child : childElements(node)) {
        // Each reader has its own try block, because most elements suit few of them and one
        // refusal must not skip the rest.
        try { (void)parsePlexTrack(child, section, server).toString(); } catch (const ReadError&) {}
        try { (void)parsePlexAlbum(child, section, server).toString(); } catch (const ReadError&) {}
        try { (void)parsePlexArtist(child, section, server).toJsonText(); } catch (const ReadError&) {}
        try { (void)parsePlexPlaylist(child, section, server, QStringLiteral("ann")).toString(); } catch (const ReadError&) {}
        try { (void)parsePlexFolder(child, section, server); } catch (const ReadError&) {}
        try { (void)plexConnectionCandidates(parsePlexResource(child)); } catch (const ReadError&) {}
        try { (void)parsePlexSection(child); } catch (const ReadError&) {}
        try { (void)parsePlexServerInfo(child); } catch (const ReadError&) {}
        try { (void)plexLyricsToLrc(child); } catch (const ReadError&) {}
        // Calls run at depths 0 to 8, so nine levels below the root are read and deep nesting
        // cannot make this recursion run away.
        if (depth < 8)
            readAll(child, depth + 1);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // This reader takes the raw bytes and not a parsed node. Its separate try block lets input it
    // refuses still reach the node readers below.
    try {
        (void)parsePlexUser(bytes).toJson();
    } catch (const ReadError&) {
    }
    try {
        const XmlNode root = parseXmlDocument(bytes);
        readAll(root, 0);
    } catch (const ReadError&) {
    }
    return 0;
}
