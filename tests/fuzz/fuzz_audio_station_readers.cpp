// fuzz-covers: src/model/json_fields.cpp src/model/audio_station/audio_station_readers.cpp src/server/audio_station/audio_station_check.cpp src/server/hosts/quick_connect_info.cpp
// Feeds arbitrary bytes as a Synology web-API reply: the answer check, then every Audio Station
// reader on each entry of the "data" lists, and the QuickConnect relay reader.
#include "model/audio_station/audio_station_readers.h"
#include "model/read_error.h"
#include "server/audio_station/audio_station_check.h"
#include "server/auth/request_extra.h"
#include "server/hosts/quick_connect_info.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

using namespace velorin;

namespace {

// Each reader has its own try block, so a ReadError from one does not keep the others from seeing
// the entry. Any other exception leaves the function and ends the run as a finding.
void readEntry(const QJsonObject& o, int position)
{
    const QString server = QStringLiteral("S");
    try { (void)parseAudioStationSong(o, position, server).toString(); } catch (const ReadError&) {}
    try { (void)parseAudioStationAlbum(o, server).toString(); } catch (const ReadError&) {}
    try { (void)parseAudioStationArtist(o, server).toJsonText(); } catch (const ReadError&) {}
    try { (void)parseAudioStationPlaylist(o, QStringLiteral("ann"), server).toString(); } catch (const ReadError&) {}
    // The flag follows the position, so a list with two objects side by side runs the folder
    // reader with both values.
    try { (void)parseAudioStationFolder(o, position % 2 == 0, server); } catch (const ReadError&) {}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HttpResponse response;
    // The input's length picks the status, so no byte is spent on it: 14 bytes, or none, give 201,
    // while 15 give 200.
    response.status = size % 7 == 0 ? 201 : 200;
    response.body = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    response.data = decodeResponseBody(response.body, ResponseType::json);
    response.request.extras = makeRequestExtra(MusicServerType::audioStation);
    if (audioStationRejection(response))
        return 0;
    // A reply that is not an object becomes an empty one here, as does a missing "data" below, and
    // the loop then has nothing to visit.
    const QJsonObject reply = response.json().toObject();
    (void)candidateUrls(parseQuickConnectInfo(reply));
    const QJsonObject payload = reply.value(QLatin1String("data")).toObject();
    for (const QString& key : payload.keys()) {
        const QJsonArray list = payload.value(key).toArray();
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list.at(i).isObject())
                readEntry(list.at(i).toObject(), int(i));
    }
    return 0;
}
