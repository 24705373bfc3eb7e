/*
 * Checks, as a table-driven Qt Test program, the exact text of the stream and cover URLs built for
 * six kinds of music server, and the cache keys derived from cover URLs. A stub client hands each
 * request to the free URL functions, and a fixture gives it a server with fixed credentials, so
 * most expected URLs can be written out in full. Salts, tokens and session ids that change per
 * call are first checked for form, then copied from the actual URL into the expected one. Nothing
 * is sent over a network: the tests compare strings, lists and thrown exception types.
 */
#include "server/auth/crypto_text.h"
#include "server/config/music_service_config.h"
#include "server/music_service.h"
#include "server/urls/audio_station_api_paths.h"
#include "server/urls/cover_urls.h"
#include "server/urls/stream_urls.h"
#include "server/urls/url_cache_key.h"
#include "support/stub_music_service.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <QtTest>

using namespace velorin;

namespace {

// A client that builds URLs only; Audio Station clients know their API paths.
class UrlClient : public test::StubMusicService, public AudioStationApiPaths {
public:
    UrlClient(MusicServerType kind, ServerConfig& server) : StubMusicService(kind, server, nullptr) {}

    // Empty means the client does not know the path. The fixture fills only streamPath; with
    // coverPath empty, cover URLs use AudioStation/cover.cgi, as the "audio station song" row
    // shows, while a missing stream path makes streamUrl throw.
    std::optional<QString> streamPath;
    std::optional<QString> coverPath;

    // Every name other than the stream API gets coverPath, so a lookup under a misspelt stream
    // name would yield the cover path or nothing, and the URL comparison would fail.
    std::optional<QString> audioStationApiPath(const QString& api) const override
    {
        return api == QLatin1String("SYNO.AudioStation.Stream") ? streamPath : coverPath;
    }
    QString streamUrl(const QString& id, AudioFormat format, const std::optional<QString>& parts,
                      AudioQuality quality) override
    {
        return streamUrlFor(*this, id, format, parts, quality);
    }
    QStringList coverUrl(const QString& itemId, const QString& album, const QString& artist, const QString& coverArtId,
                         CoverType type) override
    {
        return coverUrlFor(*this, itemId, album, artist, coverArtId, type);
    }
};

// The trailing slash matters: expected paths are appended without a leading one, so a Plex part
// "/library/parts/10/file.flac" must come out with a single slash after the port.
const QString kBase = QStringLiteral("http://127.0.0.1:4040/");

// Every kind's server with credentials that hold what its URLs need.
struct UrlFixture {
    // Servers are put in here by clientOf, and each client is built on a reference to its server,
    // so the fixture has to outlive the client references a test takes from it.
    std::unique_ptr<MusicServiceConfig> config;

    UrlFixture()
    {
        MusicServiceConfig::Identity identity{QStringLiteral("dev1"), QStringLiteral("Velorin"), QStringLiteral("1.0.0"),
                                              QStringLiteral("pc"), QStringLiteral("Linux"), QStringLiteral("pc")};
        config = std::make_unique<MusicServiceConfig>(identity, std::nullopt, std::vector<std::shared_ptr<ServerConfig>>{});
    }

    // Builds one server with one client, registers it in the config and returns the client. The
    // server id is the kind's name, so call this once per kind in a fixture. The default username
    // matches the credentials below; another name leaves the server without matching ones, which
    // streamFailures relies on.
    UrlClient& clientOf(MusicServerType kind, const QString& username = QStringLiteral("ann"))
    {
        // One object holds the secrets of all kinds, and the expected URLs show which is used
        // where: the password feeds the Subsonic token, PTOKEN goes to Plex, SID becomes _sid, and
        // tok with salt goes to Navidrome.
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = QStringLiteral("ann");
        credentials->password = QStringLiteral("pw");
        credentials->token = QStringLiteral("PTOKEN");
        credentials->audioStationToken = AudioStationToken{QStringLiteral("SID"), std::nullopt};
        NavidromeToken navidrome;
        navidrome.username = QStringLiteral("ann");
        navidrome.subsonicToken = QStringLiteral("tok");
        navidrome.subsonicSalt = QStringLiteral("salt");
        credentials->navidromeToken = navidrome;
        ServerConfig::Options options;
        options.id = enumName(kind);
        options.username = username;
        auto server = ServerConfig::create(kind, {HostInfo{kBase, true}}, {credentials}, options);
        config->putServer(server);
        auto client = std::make_shared<UrlClient>(kind, *server);
        // Given relative to "webapi/", which the URL builder puts in front: the result starts with
        // kBase + "webapi/AudioStation/stream.cgi".
        client->streamPath = QStringLiteral("AudioStation/stream.cgi");
        server->client = client;
        return *client;
    }
};

// Fills the random parts ("{s}", "{t}", "{session}") of an expected URL from the actual one,
// after checking that they are well formed: t is md5(password + s), the session 16 letters or digits.
QString withRandomParts(QString expected, const QString& actual)
{
    // Values are looked up by name, so their position does not matter here; the caller's
    // comparison of the whole string still checks the order.
    const QUrlQuery query{QUrl(actual)};
    if (expected.contains(QLatin1String("{s}"))) {
        const QString salt = query.queryItemValue(QStringLiteral("s"));
        const QString token = query.queryItemValue(QStringLiteral("t"));
        // With the password "pw", a salt of abc123 needs t = md5("pwabc123"). On a mismatch the
        // returned message is longer than the actual URL, so it can't equal it, and the caller's
        // QCOMPARE fails showing the reason.
        if (salt.size() != 6 || token != md5Hex(QStringLiteral("pw") + salt))
            return QStringLiteral("bad salt or token in ") + actual;
        // Only checked values are copied over. Navidrome's expected URLs have no placeholders, so
        // their fixed t=tok and s=salt are compared literally.
        expected.replace(QLatin1String("{s}"), salt).replace(QLatin1String("{t}"), token);
    }
    if (expected.contains(QLatin1String("{session}"))) {
        // A missing session parameter gives an empty string, which the pattern rejects.
        const QString session = query.queryItemValue(QStringLiteral("session"));
        if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9]{16}$")).match(session).hasMatch())
            return QStringLiteral("bad session in ") + actual;
        expected.replace(QLatin1String("{session}"), session);
    }
    return expected;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named like another plus "_data" supplies
// that one's rows. Every test builds its own UrlFixture, once per row in the table-driven ones, so
// no server or client carries over.
class TestMediaUrls : public QObject {
    Q_OBJECT

private slots:
    // Values in a row must follow the order of the columns. Across the rows the quality fixes the
    // bit rate: low is 128 kbit/s, standard 192, higher 256 and high 320, while origin asks for
    // the unconverted file.
    void streamUrls_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<AudioQuality>("quality");
        QTest::addColumn<AudioFormat>("format");
        QTest::addColumn<QString>("songId");
        // A comma-separated list, with "" for none. Plex rows hold paths of media parts, Emby rows
        // a media source id that may be followed by a lyric index.
        QTest::addColumn<QString>("partKeys");
        QTest::addColumn<QString>("expected");
        using K = MusicServerType;
        using Q = AudioQuality;
        using F = AudioFormat;
        // The place of the "&" follows the place in the URL: Subsonic's credentials are appended
        // after the request's own parameters, Navidrome's come before them.
        const QString subsonicAuth = QStringLiteral("&u=ann&v=1.15.0&c=Velorin&s={s}&t={t}");
        const QString navidromeAuth = QStringLiteral("u=ann&t=tok&s=salt&f=json&v=1.15.0&c=Velorin&");
        QTest::newRow("subsonic high opus")
            << K::subsonic << Q::high << F::opus << "s1" << ""
            << kBase + "rest/stream?id=s1&format=opus&maxBitRate=320" + subsonicAuth;
        QTest::newRow("subsonic origin ignores the format")
            << K::subsonic << Q::origin << F::opus << "s1" << ""
            << kBase + "rest/stream?id=s1&format=raw&maxBitRate=0" + subsonicAuth;
        // An unencoded "&" would end the id after "a". It becomes %26, and the space %20 rather
        // than "+".
        QTest::newRow("subsonic higher aac, id encoded")
            << K::subsonic << Q::higher << F::aac << "a&b c" << ""
            << kBase + "rest/stream?id=a%26b%20c&format=aac&maxBitRate=256" + subsonicAuth;
        QTest::newRow("subsonic unknown acts as standard")
            << K::subsonic << Q::unknown << F::mp3 << "s1" << ""
            << kBase + "rest/stream?id=s1&format=mp3&maxBitRate=192" + subsonicAuth;
        QTest::newRow("navidrome puts auth first")
            << K::navidrome << Q::low << F::mp3 << "n1" << ""
            << kBase + "rest/stream?" + navidromeAuth + "id=n1&format=mp3&maxBitRate=128";
        QTest::newRow("navidrome origin")
            << K::navidrome << Q::origin << F::mp3 << "n1" << ""
            << kBase + "rest/stream?" + navidromeAuth + "id=n1&format=raw&maxBitRate=0";
        QTest::newRow("jellyfin origin") << K::jellyfin << Q::origin << F::aac << "j1" << ""
                                         << kBase + "Audio/j1/stream?static=true";
        QTest::newRow("jellyfin low aac") << K::jellyfin << Q::low << F::aac << "j1" << ""
                                          << kBase + "Audio/j1/stream?audioCodec=aac&audioBitRate=128000";
        // The id appears twice, in the path and as MediaSourceId, and both are encoded; é is two
        // UTF-8 bytes, hence %C3%A9. Emby and Jellyfin take the rate in bits per second, so 320
        // becomes 320000.
        QTest::newRow("emby high opus, id encoded as a URL")
            << K::emby << Q::high << F::opus << "a b\u00e9" << ""
            << kBase + "Audio/a%20b%C3%A9/stream?audioCodec=opus&audioBitRate=320000&Container=opus&MediaSourceId=a%20b%C3%A9";
        // the definition requires a container: one the client does not know is named mp3
        QTest::newRow("emby origin format word never sent") << K::emby << Q::origin << F::origin << "e1" << ""
                                                            << kBase + "Audio/e1/stream?static=true&Container=mp3&MediaSourceId=e1";
        // The text before the comma, "ms7", replaces the song id as MediaSourceId. Without parts
        // the song id serves for both, as in the rows above.
        QTest::newRow("emby media source of the song, lyric index left off")
            << K::emby << Q::low << F::mp3 << "e1" << "ms7,3"
            << kBase + "Audio/e1/stream?audioCodec=mp3&audioBitRate=128000&Container=mp3&MediaSourceId=ms7";
        const QString stream = kBase + "webapi/AudioStation/stream.cgi";
        QTest::newRow("audio station origin")
            << K::audioStation << Q::origin << F::opus << "music_12" << ""
            << stream + "?api=SYNO.AudioStation.Stream&version=2&method=stream&id=music_12&_sid=SID";
        // The "_v_" inside the id forces method=transcode whatever the quality. The rate reads as
        // the kbit/s figure with "000" after it: 320 gives 320000, and origin's 0 gives 0000.
        QTest::newRow("audio station _v_ id is transcoded even at origin")
            << K::audioStation << Q::origin << F::origin << "music_v_12" << ""
            << stream + "/0.mp3?api=SYNO.AudioStation.Stream&version=2&method=transcode&format=mp3&bitrate=0000"
                        "&id=music_v_12&_sid=SID";
        // The requested opus is dropped: both the "/0.mp3" path suffix and the format parameter
        // say mp3.
        QTest::newRow("audio station high is always mp3")
            << K::audioStation << Q::high << F::opus << "music_12" << ""
            << stream + "/0.mp3?api=SYNO.AudioStation.Stream&version=2&method=transcode&format=mp3&bitrate=320000"
                        "&id=music_12&_sid=SID";
        // With "&" and "=" encoded as %26 and %3D, the whole text stays the value of id and does
        // not add a second _sid ahead of the real one.
        QTest::newRow("audio station values are query-encoded")
            << K::audioStation << Q::origin << F::mp3 << "a&_sid=evil" << ""
            << stream + "?api=SYNO.AudioStation.Stream&version=2&method=stream&id=a%26_sid%3Devil&_sid=SID";
        // Origin fetches the file itself, so it needs a part path; the text up to the first comma
        // is used. The platform value also differs between the two Plex rows: Windows here, iOS
        // for a transcode.
        QTest::newRow("plex origin takes the first part")
            << K::plex << Q::origin << F::mp3 << "42" << "/library/parts/10/file.flac,/library/parts/11/b.flac"
            << kBase + "library/parts/10/file.flac?X-Plex-Token=PTOKEN&X-Plex-Platform=Windows";
        // A transcode needs no part, since the path is derived from the song id: 42 becomes
        // /library/metadata/42, encoded as one query value.
        QTest::newRow("plex transcode")
            << K::plex << Q::standard << F::mp3 << "42" << ""
            << kBase + "music/:/transcode/universal/start?path=%2Flibrary%2Fmetadata%2F42&directPlay=0"
                       "&musicBitrate=192&session={session}&X-Plex-Token=PTOKEN&X-Plex-Platform=iOS";
    }

    void streamUrls()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(AudioQuality, quality);
        QFETCH(AudioFormat, format);
        QFETCH(QString, songId);
        QFETCH(QString, partKeys);
        QFETCH(QString, expected);
        UrlFixture fixture;
        auto& client = fixture.clientOf(kind);
        // Rows write "" for "no parts", which has to reach the client as an empty optional rather
        // than as an empty list of parts.
        const auto parts = partKeys.isEmpty() ? std::nullopt : std::optional<QString>(partKeys);
        const QString actual = client.streamUrl(songId, format, parts, quality);
        // The actual URL must exist first, because the expected one takes its random parts from
        // it.
        QCOMPARE(actual, withRandomParts(expected, actual));
    }

    // The song's own file type goes with an untranscoded Emby stream; a transcode names its own.
    void streamContainers_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<AudioQuality>("quality");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("expected");
        using K = MusicServerType;
        using Q = AudioQuality;
        // The file type is lowercased on its way into the URL: FLAC is sent as flac.
        QTest::newRow("emby origin") << K::emby << Q::origin << "FLAC"
                                     << kBase + "Audio/e1/stream?static=true&Container=flac&MediaSourceId=e1";
        QTest::newRow("emby origin, container unknown") << K::emby << Q::origin << ""
                                                        << kBase + "Audio/e1/stream?static=true&Container=mp3&MediaSourceId=e1";
        // Here the song's type, flac, must not appear, as the server delivers the mp3 that was
        // asked for.
        QTest::newRow("emby transcode") << K::emby << Q::low << "flac"
                                        << kBase + "Audio/e1/stream?audioCodec=mp3&audioBitRate=128000&Container=mp3&MediaSourceId=e1";
        // Jellyfin's URL has no container parameter, so the given type changes nothing.
        QTest::newRow("jellyfin origin") << K::jellyfin << Q::origin << "flac" << kBase + "Audio/e1/stream?static=true";
    }

    void streamContainers()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(AudioQuality, quality);
        QFETCH(QString, container);
        QFETCH(QString, expected);
        UrlFixture fixture;
        QCOMPARE(songStreamUrl(fixture.clientOf(kind), QStringLiteral("e1"), AudioFormat::mp3, std::nullopt, quality, container),
                 expected);
    }

    // Both calls take the same arguments, so only the salt with its token, or the session, can
    // make the URLs differ.
    void randomPartsChangeEveryCall()
    {
        UrlFixture fixture;
        auto& subsonic = fixture.clientOf(MusicServerType::subsonic);
        QVERIFY(subsonic.streamUrl("s1", AudioFormat::mp3, std::nullopt, AudioQuality::high)
                != subsonic.streamUrl("s1", AudioFormat::mp3, std::nullopt, AudioQuality::high));
        // Low quality is needed here: a Plex origin URL carries no session and would come out the
        // same each time.
        auto& plex = fixture.clientOf(MusicServerType::plex);
        QVERIFY(plex.streamUrl("42", AudioFormat::mp3, std::nullopt, AudioQuality::low)
                != plex.streamUrl("42", AudioFormat::mp3, std::nullopt, AudioQuality::low));
    }

    void streamFailures()
    {
        UrlFixture fixture;
        // The server's username is "nobody" while its only credentials belong to "ann", so none
        // can be found for it.
        auto& stranger = fixture.clientOf(MusicServerType::subsonic, QStringLiteral("nobody"));
        QVERIFY_THROWS_EXCEPTION(MissingCredentialsError,
                                 stranger.streamUrl("s1", AudioFormat::mp3, std::nullopt, AudioQuality::high));
        // Origin without parts leaves no file to address, whereas the same song could still be
        // transcoded from its id.
        auto& plex = fixture.clientOf(MusicServerType::plex);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 plex.streamUrl("42", AudioFormat::mp3, std::nullopt, AudioQuality::origin));
        auto& station = fixture.clientOf(MusicServerType::audioStation);
        // Undoes the path clientOf has just set. Streams have no default path to fall back on,
        // unlike covers.
        station.streamPath.reset();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 station.streamUrl("m1", AudioFormat::mp3, std::nullopt, AudioQuality::origin));
    }

    // The result is a list because a server may offer no picture, one, or several candidates to
    // try. An empty coverArtId means the server gave none.
    void coverUrls_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<CoverType>("type");
        QTest::addColumn<QString>("itemId");
        QTest::addColumn<QString>("coverArtId");
        QTest::addColumn<QStringList>("expected");
        using K = MusicServerType;
        using T = CoverType;
        // arg() fills %1 with the cover id and leaves {s} and {t} for withRandomParts. A literal
        // "%" followed by a digit elsewhere in the template would be taken for a place marker too.
        const QString subsonic = kBase + "rest/getCoverArt?id=%1&size=600&u=ann&v=1.15.0&c=Velorin&s={s}&t={t}";
        // Subsonic: only the cover id the server gave, as it gave it; an item id is never dressed
        // up as one ("al-7" is an id supysonic refuses).
        QTest::newRow("subsonic song without a cover id") << K::subsonic << T::song << "9" << "" << QStringList{};
        QTest::newRow("subsonic album without a cover id") << K::subsonic << T::album << "7" << "" << QStringList{};
        QTest::newRow("subsonic artist without a cover id") << K::subsonic << T::artist << "3" << "" << QStringList{};
        QTest::newRow("subsonic album with its own cover id")
            << K::subsonic << T::album << "7" << "f1c2d3e4-0000-4000-8000-00000000000a"
            << QStringList{subsonic.arg("f1c2d3e4-0000-4000-8000-00000000000a")};
        QTest::newRow("subsonic artist with its own cover id") << K::subsonic << T::artist << "3" << "ar-3"
                                                               << QStringList{subsonic.arg("ar-3")};
        // The same item id gave an empty list above; it is sent here only because it was also
        // passed as the cover id.
        QTest::newRow("subsonic album whose cover id is its id") << K::subsonic << T::album << "7" << "7"
                                                                 << QStringList{subsonic.arg("7")};
        // A complete address is returned untouched, with no size or credentials added.
        QTest::newRow("subsonic artist picture address") << K::subsonic << T::artist << "3" << "http://127.0.0.1:8/a.jpg"
                                                         << QStringList{"http://127.0.0.1:8/a.jpg"};
        // Adds six rows, two kinds times three types; the number in the name keeps the types apart
        // in the test output.
        for (const K kind : {K::subsonic, K::navidrome})
            for (const T item : {T::song, T::album, T::artist})
                QTest::addRow("%s %d without any id asks nothing", kind == K::subsonic ? "subsonic" : "navidrome", int(item))
                    << kind << item << "" << "" << QStringList{};
        // Unlike Subsonic, Navidrome falls back to the item id when there is no cover id.
        QTest::newRow("navidrome auth first")
            << K::navidrome << T::album << "x" << ""
            << QStringList{kBase + "rest/getCoverArt?u=ann&t=tok&s=salt&f=json&v=1.15.0&c=Velorin&id=x&size=600"};
        // Only the item id is used; the cover id "c1" does not show up in the URL.
        QTest::newRow("jellyfin") << K::jellyfin << T::song << "j1" << "c1"
                                  << QStringList{kBase + "Items/j1/Images/Primary?fillHeight=600&fillWidth=600"};
        // Emby offers the item's picture first and the cover id's second. Equal ids yield one URL
        // rather than a duplicate, and an empty item id is skipped.
        const QString emby = kBase + "Items/%1/Images/Primary?maxHeight=600&maxWidth=600";
        QTest::newRow("emby same ids") << K::emby << T::song << "e1" << "e1" << QStringList{emby.arg("e1")};
        QTest::newRow("emby two ids") << K::emby << T::album << "e1" << "c2"
                                      << QStringList{emby.arg("e1"), emby.arg("c2")};
        QTest::newRow("emby no item id") << K::emby << T::song << "" << "c2" << QStringList{emby.arg("c2")};
        // The picture path carries its own token inside the url value, where %3F and %3D stand for
        // "?" and "=", and the outer request carries the token again.
        QTest::newRow("plex")
            << K::plex << T::album << "5" << "/library/metadata/5/thumb/170"
            << QStringList{kBase + "photo/:/transcode?width=600&height=600&minSize=1&upscale=1"
                                   "&url=%2Flibrary%2Fmetadata%2F5%2Fthumb%2F170%3FX-Plex-Token%3DPTOKEN&X-Plex-Token=PTOKEN"};
        QTest::newRow("plex without picture") << K::plex << T::album << "5" << "" << QStringList{};
        // Stops at "method=" because the method depends on the item: songs are fetched by id,
        // albums and artists by name, as audioStationNamedCovers checks.
        const QString cover = kBase + "webapi/AudioStation/cover.cgi?api=SYNO.AudioStation.Cover&method=";
        QTest::newRow("audio station song")
            << K::audioStation << T::song << "music_1&x" << ""
            << QStringList{cover + "getsongcover&version=1&library=all&id=music_1%26x&_sid=SID"};
    }

    void coverUrls()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(CoverType, type);
        QFETCH(QString, itemId);
        QFETCH(QString, coverArtId);
        QFETCH(QStringList, expected);
        UrlFixture fixture;
        const QStringList actual = fixture.clientOf(kind).coverUrl(itemId, "Album", "Artist", coverArtId, type);
        // Comparing the sizes first keeps at(i) within both lists, since a failed QCOMPARE leaves
        // the function.
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i)
            QCOMPARE(actual.at(i), withRandomParts(expected.at(i), actual.at(i)));
    }

    // Albums are looked up by album and artist name, artists by name alone; the item id "1"
    // appears in none of these URLs. Setting coverPath also shows that a known path replaces the
    // default cover.cgi.
    void audioStationNamedCovers()
    {
        UrlFixture fixture;
        auto& client = fixture.clientOf(MusicServerType::audioStation);
        client.coverPath = QStringLiteral("AudioStation/cover2.cgi");
        const QString cover = kBase + "webapi/AudioStation/cover2.cgi?api=SYNO.AudioStation.Cover&method=getcover"
                                      "&version=1&library=all&";
        // The "&" in the name is encoded, while parentheses, and "!" in the next case, stay as
        // they are.
        QCOMPARE(client.coverUrl("1", "A Night & Day", "Queen (UK)", "", CoverType::album),
                 QStringList{cover + "album_name=A%20Night%20%26%20Day&album_artist_name=Queen%20(UK)&_sid=SID"});
        QCOMPARE(client.coverUrl("1", QString(), "Björk!", "", CoverType::artist),
                 QStringList{cover + "artist_name=Bj%C3%B6rk!&_sid=SID"});
        // A null album name and an empty artist name both keep their parameters with empty values.
        QCOMPARE(client.coverUrl("1", QString(), "", "", CoverType::album),
                 QStringList{cover + "album_name=&album_artist_name=&_sid=SID"});
    }

    // A key is the path and query without host, port and credentials, so a picture keeps its key
    // when salts, tokens or the server address change. The remaining parameters stay in order and
    // encoded.
    void cacheKeys_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("subsonic") << "http://127.0.0.1:4040/rest/getCoverArt?id=al-7&size=600&u=ann&v=1.15.0&c=Velorin"
                                     "&s=abc123&t=0123456789abcdef"
                                  << "/rest/getCoverArt?id=al-7&size=600";
        QTest::newRow("navidrome") << "http://h:4533/rest/getCoverArt?u=ann&t=tok&s=salt&f=json&v=1.15.0&c=V&id=x&size=600"
                                   << "/rest/getCoverArt?id=x&size=600";
        QTest::newRow("legacy password") << "http://h/rest/getCoverArt?id=1&u=ann&p=enc%3A7077"
                                         << "/rest/getCoverArt?id=1";
        // The token has to go from the nested address as well as from the outer query. It was the
        // only nested parameter, so its "?" (%3F) goes too.
        QTest::newRow("plex nested token")
            << "http://h:32400/photo/:/transcode?width=600&height=600&minSize=1&upscale=1"
               "&url=%2Flibrary%2Fmetadata%2F5%2Fthumb%2F170%3FX-Plex-Token%3DPTOKEN&X-Plex-Token=PTOKEN"
            << "/photo/:/transcode?width=600&height=600&minSize=1&upscale=1&url=%2Flibrary%2Fmetadata%2F5%2Fthumb%2F170";
        // Here x=1 remains inside the nested address, so %3F stays and only the token with the %26
        // before it is removed.
        QTest::newRow("plex nested keeps other values")
            << "http://h/photo/:/transcode?url=%2Fa%3Fx%3D1%26X-Plex-Token%3DT"
            << "/photo/:/transcode?url=%2Fa%3Fx%3D1";
        QTest::newRow("audio station session")
            << "http://h:5000/webapi/AudioStation/cover.cgi?api=SYNO.AudioStation.Cover&method=getsongcover&version=1"
               "&library=all&id=music_1&_sid=SECRET"
            << "/webapi/AudioStation/cover.cgi?api=SYNO.AudioStation.Cover&method=getsongcover&version=1&library=all"
               "&id=music_1";
        // Removing the first parameter must not leave a stray "&" after the "?".
        QTest::newRow("api key anywhere") << "http://h/Items/1/Images/Primary?api_key=K&fillHeight=600"
                                          << "/Items/1/Images/Primary?fillHeight=600";
        // The "?" is written even with nothing after it, so keys of URLs without a query end in
        // one.
        QTest::newRow("no query keeps the mark") << "http://h/a/b.jpg" << "/a/b.jpg?";
        // Text without a host still gives a key, with a leading slash added.
        QTest::newRow("relative text") << "a/b?x=1" << "/a/b?x=1";
    }

    void cacheKeys()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(urlCacheKey(url), expected);
    }

    // Ties the two halves together: cover URLs as they are really built, with a new salt each
    // time, must map to one key.
    void oneCoverKeepsOneKey()
    {
        UrlFixture fixture;
        auto& client = fixture.clientOf(MusicServerType::subsonic);
        // constFirst() needs a non-empty list, so the cover id "cv7" has to be given; Subsonic
        // returns no URL without one.
        const QString first = client.coverUrl("7", {}, {}, "cv7", CoverType::album).constFirst();
        const QString second = client.coverUrl("7", {}, {}, "cv7", CoverType::album).constFirst();
        // Makes sure the URLs really differ, as otherwise the equal keys below would prove
        // nothing.
        QVERIFY(first != second);
        QCOMPARE(urlCacheKey(first), urlCacheKey(second));
        QCOMPARE(urlCacheKey(first), QStringLiteral("/rest/getCoverArt?id=cv7&size=600"));
        // replace() changes the string in place, hence the copy. A new host and port must leave
        // the key unchanged.
        QCOMPARE(urlCacheKey(first), urlCacheKey(QString(first).replace("127.0.0.1:4040", "192.168.1.9:80")));
    }
};

// Runs with a core application only, so no display is needed. The .moc include below supplies the
// meta-object code for a Q_OBJECT class defined in a source file.
QTEST_GUILESS_MAIN(TestMediaUrls)
#include "tst_media_urls.moc"
