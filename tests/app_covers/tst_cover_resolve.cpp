/*
 * Runs resolveCover, customCoverUrl and ImageCache against local fake HTTP servers and checks both
 * the answers and the requests that arrived. Before each test, init() builds two servers, a stub
 * client with settable cover URLs, an empty cache folder and custom API settings that point at the
 * second server. A test then sets candidates, routes and settings and passes sources() to
 * resolveCover, or calls the cache directly. The servers record what they are asked, so request
 * counts tell a cache hit from a download and show which source was tried.
 */
#include "app/covers/cover_download.h"
#include "app/covers/custom_cover_url.h"
#include "app/covers/resolve_cover.h"
#include "base/md5_hex.h"
#include "server/http/http_error.h"
#include "fakes/subsonic/client_fixture.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"
#include "support/temp_app_folder.h"

#include "cover_fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// A client whose cover candidates the test sets.
class CoverService : public StubMusicService {
public:
    using StubMusicService::StubMusicService;
    // Read at each coverUrl call, so a test can change the list between two resolves on the same
    // client.
    QStringList candidates;
    // Ids, names and cover type are ignored; the order of the list is the order in which
    // resolveCover sees the candidates.
    QStringList coverUrl(const QString&, const QString&, const QString&, const QString&, CoverType) override
    {
        return candidates;
    }
};

// A file that can't be opened reads as empty bytes, which then fail the comparison with the
// expected picture.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// A cover answer is a pair here: first is the URL the cover came from, second is the path of the
// stored file, unset when there is no cover.
class TestCoverResolve : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> folder;
    // First in the fixture's host list, so it is the host in use until a test calls setHostIndex.
    std::unique_ptr<FakeHttpServer> server;
    // Plays two parts: the second host of the same music server, and the custom cover API under
    // /api.
    std::unique_ptr<FakeHttpServer> other;
    std::unique_ptr<ServerFixture> fixture;
    std::shared_ptr<CoverService> client;
    // sources() hands out a plain pointer to this cache, so it has to outlive each resolveCover
    // run that uses it.
    std::unique_ptr<ImageCache> cache;
    // Copied afresh whenever the settings callback runs, so a change also reaches a CoverSources
    // that was built earlier.
    CustomApiSettings settings;

    // The two lambdas hold this rather than values, so they see the client and settings of the
    // moment. The cache pointer and the digest list are fixed when this is called.
    CoverSources sources()
    {
        CoverSources s;
        s.server = [this](const CoverRequest&) { return std::static_pointer_cast<MusicService>(client); };
        s.settings = [this] { return settings; };
        s.cache = cache.get();
        s.placeholderDigests = kPlaceholderCoverDigests;
        return s;
    }

    // The slash and the space are there to need escaping: "A/B" must arrive as A%2FB and "X Y" as
    // X%20Y in the custom URL.
    CoverRequest albumRequest() const
    {
        CoverRequest request;
        request.type = CoverType::album;
        request.id = QStringLiteral("al1");
        request.album = QStringLiteral("X Y");
        request.artist = QStringLiteral("A/B");
        return request;
    }

    // An empty path counts the requests to all paths. Counting by method matters where a HEAD may
    // come before the GET, since requestCount takes no method.
    static int countOf(const FakeHttpServer& on, const QByteArray& method, const QString& path = {})
    {
        int count = 0;
        for (const RecordedRequest& r : path.isEmpty() ? on.requests() : on.requests(path))
            count += r.method == method;
        return count;
    }
    static int headCount(const FakeHttpServer& on) { return countOf(on, "HEAD"); }

private slots:
    // The order follows the dependencies: the fixture needs both base URLs, the client needs the
    // fixture's server and HTTP client, and the cache needs the folder.
    void init()
    {
        folder = std::make_unique<TempAppFolder>();
        server = std::make_unique<FakeHttpServer>();
        other = std::make_unique<FakeHttpServer>();
        fixture = std::make_unique<ServerFixture>(MusicServerType::jellyfin,
                                                  QStringList{server->baseUrl() + "/", other->baseUrl() + "/"},
                                                  QStringLiteral("ann"), QStringLiteral("pw"));
        client = std::make_shared<CoverService>(MusicServerType::jellyfin, *fixture->server, fixture->httpClient());
        cache = std::make_unique<ImageCache>(ImageCacheOptions{folder->temp() + "/vl_caches/assets"});
        settings = CustomApiSettings{};
        // The trailing slash is deliberate: the tests expect /api?artist=..., so it has to be
        // dropped before the query is added.
        settings.coverUrl = other->baseUrl() + "/api/";
        settings.authentication = QStringLiteral("Bearer custom-secret");
    }

    // Takes things down from user to used: the client goes before the fixture it was built from,
    // and the servers and the folder go last.
    void cleanup()
    {
        client.reset();
        cache.reset();
        fixture.reset();
        other.reset();
        server.reset();
        folder.reset();
    }

    void customUrlIsEncodedAsAUriComponent_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<CoverType>("type");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trailing slash dropped, slash in a name")
            << "http://x/api/" << CoverType::album << "A/B" << "X Y" << "http://x/api?artist=A%2FB&album=X%20Y";
        // The UTF-8 bytes of the first character are E9 99 88, each escaped on its own. The
        // ampersand must become %26 or it would start a new parameter, while ' and ! stay as they
        // are. The album text must not show up for an artist cover.
        QTest::newRow("artist has no album part") << "http://x/api" << CoverType::artist << "陈 & 'co'!" << "ignored"
                                                  << "http://x/api?artist=%E9%99%88%20%26%20'co'!";
        // A bare + could be read back as a space and a bare # would cut the URL off, so both are
        // escaped. The characters -_.~*() pass through unchanged, as in JavaScript's
        // encodeURIComponent.
        QTest::newRow("reserved characters") << "http://x/a" << CoverType::album << "a+b=c?#" << "-_.~*()"
                                             << "http://x/a?artist=a%2Bb%3Dc%3F%23&album=-_.~*()";
        // An unset base must give an empty string, not a bare query such as "?artist=A&album=B".
        QTest::newRow("no base, no URL") << "" << CoverType::album << "A" << "B" << "";
    }

    void customUrlIsEncodedAsAUriComponent()
    {
        QFETCH(QString, base);
        QFETCH(CoverType, type);
        QFETCH(QString, artist);
        QFETCH(QString, album);
        QFETCH(QString, expected);
        QCOMPARE(customCoverUrl(base, type, artist, album), expected);
    }

    void htmlErrorPageGivesNoCoverAndAsksTheCustomApiWhenAllowed_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::newRow("album covers allowed") << true;
        QTest::newRow("album covers not allowed") << false;
    }

    // The music server answers with text instead of a picture. That counts as no cover, and
    // whether the custom API is asked next depends on requestAlbumCover alone.
    void htmlErrorPageGivesNoCoverAndAsksTheCustomApiWhenAllowed()
    {
        QFETCH(bool, allowed);
        settings.requestAlbumCover = allowed;
        client->candidates = {server->baseUrl() + "/Items/al1/Images/Primary"};
        server->route("GET", "/Items/al1/Images/Primary", FakeReply::html("<html>Server error</html>"));
        const QByteArray picture = pngBytes();
        other->route("GET", "/api", FakeReply::ok(picture, "image/png"));

        const CoverAnswer answer = runTask(resolveCover(albumRequest(), false, sources()));

        // the text answer is not kept, so nothing is asked twice
        QCOMPARE(server->requestCount("/Items/al1/Images/Primary"), 1);
        // The custom API has a good picture ready, so a missing cover and a count of 0 can only
        // come from the setting.
        if (!allowed) {
            QVERIFY(!answer.second);
            QCOMPARE(other->requestCount("/api"), 0);
            return;
        }
        QVERIFY(answer.second);
        QCOMPARE(readAll(*answer.second), picture);
        QCOMPARE(answer.first, other->baseUrl() + "/api?artist=A%2FB&album=X%20Y");
        // The last request is the one examined because the custom URL may get a HEAD before the
        // GET that fetches the picture.
        const QList<RecordedRequest> asked = other->requests("/api");
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.last().header("Authorization"), QByteArray("Bearer custom-secret"));
        QCOMPARE(asked.last().header("User-Agent"), QByteArray(kCustomCoverUserAgent));
        // The query is compared decoded: A%2FB on the wire has to read back as A/B.
        QCOMPARE(asked.last().query("artist"), QStringLiteral("A/B"));
    }

    // The music server has no cover and the custom API would deliver one, so an empty answer shows
    // that the cover type rules the custom API out.
    void songsNeverAskTheCustomApi()
    {
        client->candidates = {server->baseUrl() + "/cover"};
        server->route("GET", "/cover", FakeReply::withStatus(404));
        other->route("GET", "/api", FakeReply::ok(pngBytes(), "image/png"));
        CoverRequest request = albumRequest();
        request.type = CoverType::song;
        // Puts the custom API first in the order, the case in which a song would be most likely to
        // reach it.
        settings.preferServerApi = false;
        const CoverAnswer answer = runTask(resolveCover(request, false, sources()));
        QVERIFY(!answer.second);
        QCOMPARE(other->requestCount(), 0);
    }

    // With preferServerApi off the custom API is tried first. Its JSON answer is no picture, so
    // the search goes on to the music server instead of ending there.
    void customApiFirstFallsBackToTheServer()
    {
        settings.preferServerApi = false;
        client->candidates = {server->baseUrl() + "/cover"};
        const QByteArray picture = pngBytes(QSize(4, 4), Qt::green);
        server->route("GET", "/cover", FakeReply::ok(picture, "image/png"));
        other->route("GET", "/api", FakeReply::json("{\"error\":\"none\"}"));
        const CoverAnswer answer = runTask(resolveCover(albumRequest(), false, sources()));
        QVERIFY(answer.second);
        QCOMPARE(readAll(*answer.second), picture);
        // The URL in the answer names the source that delivered the picture, not the one asked
        // first.
        QCOMPARE(answer.first, server->baseUrl() + "/cover");
        // the custom API was asked first (its JSON answer is not kept, so once)
        QCOMPARE(countOf(*other, "GET", "/api"), 1);
    }

    void placeholderPicturesGiveNoCover()
    {
        // the server's stand-in picture: its digest is on the list, so the custom API is asked next
        const QByteArray standIn = pngBytes(QSize(2, 2), Qt::gray);
        // One CoverSources serves both resolves below, so the extra digest applies to each of
        // them.
        CoverSources s = sources();
        // The list holds lower-case hex MD5 digests of the picture bytes, the form that toHex()
        // gives.
        s.placeholderDigests << QString::fromLatin1(QCryptographicHash::hash(standIn, QCryptographicHash::Md5).toHex());
        client->candidates = {server->baseUrl() + "/cover"};
        server->route("GET", "/cover", FakeReply::ok(standIn, "image/png"));
        const QByteArray picture = pngBytes();
        other->route("GET", "/api", FakeReply::ok(picture, "image/png"));

        const CoverAnswer answer = runTask(resolveCover(albumRequest(), false, s));
        QVERIFY(answer.second);
        QCOMPARE(readAll(*answer.second), picture);
        QCOMPARE(countOf(*other, "GET", "/api"), 1);

        // s.settings reads the member when called, so s sees this change. The picture just fetched
        // from the custom API must not be served from the cache now that album covers are not
        // allowed.
        settings.requestAlbumCover = false;
        QVERIFY(!runTask(resolveCover(albumRequest(), false, s)).second);
        // The added digest went into s alone. This check pins the shared list, so an entry added
        // to or taken from it has to be changed here too.
        QCOMPARE(kPlaceholderCoverDigests,
                 (QStringList{"7aa122cd523ed1f6a77aa512df21644d", "fcec14e686ad5159a8ed7c51936116d7"}));
    }

    // With a single candidate there is nothing to choose between, so a probe would only cost a
    // round trip.
    void oneCandidateSendsNoHead()
    {
        client->candidates = {server->baseUrl() + "/cover"};
        server->route("GET", "/cover", FakeReply::ok(pngBytes(), "image/png"));
        QVERIFY(runTask(resolveCover(albumRequest(), false, sources())).second);
        QCOMPARE(headCount(*server), 0);
    }

    // headStatus[i] is what /c<i> answers to a HEAD, chosen is the index of the URL that must be
    // used, and heads is how many probes may be sent.
    void severalCandidatesAreProbedInOrder_data()
    {
        QTest::addColumn<QList<int>>("headStatus");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("heads");
        QTest::newRow("first answers") << QList<int>{200, 200, 200} << 0 << 1;
        // /c0 answers 404 and /c1 answers 200, so probing stops after 2 HEADs and /c2 is not
        // asked.
        QTest::newRow("second answers") << QList<int>{404, 200, 200} << 1 << 2;
        // All 3 probes fail, yet the first URL is still fetched: a host may refuse HEAD and serve
        // GET, as /c0 does here with 500 and then a picture.
        QTest::newRow("none answers: the first") << QList<int>{500, 404, 404} << 0 << 3;
    }

    void severalCandidatesAreProbedInOrder()
    {
        QFETCH(QList<int>, headStatus);
        QFETCH(int, chosen);
        QFETCH(int, heads);
        QStringList urls;
        for (int i = 0; i < headStatus.size(); ++i) {
            const QString path = QStringLiteral("/c%1").arg(i);
            urls << server->baseUrl() + path;
            server->route("HEAD", path, FakeReply::withStatus(headStatus[i]));
            server->route("GET", path, FakeReply::ok(pngBytes(QSize(i + 1, i + 1)), "image/png"));
        }
        client->candidates = urls;
        const CoverAnswer answer = runTask(resolveCover(albumRequest(), false, sources()));
        QCOMPARE(answer.first, urls[chosen]);
        QCOMPARE(headCount(*server), heads);
        // Covers the probes as well as the download: a HEAD without credentials could be refused
        // and lead to the wrong choice.
        for (const RecordedRequest& r : server->requests())
            QVERIFY2(r.hasHeader("authorization"), r.target.constData());
    }

    // The same path and query on two hosts of one music server must map to one entry, so switching
    // hosts does not download the covers again.
    void twoHostsOfOneServerShareOneCacheEntry()
    {
        const QByteArray picture = pngBytes();
        server->route("GET", "/Items/al1/Images/Primary", FakeReply::ok(picture, "image/png"));
        // A different picture from the first host's, so the bytes read at the end show which host
        // filled the entry.
        other->route("GET", "/Items/al1/Images/Primary", FakeReply::ok(pngBytes(QSize(3, 3)), "image/png"));
        client->candidates = {server->baseUrl() + "/Items/al1/Images/Primary?maxWidth=600"};
        const CoverAnswer first = runTask(resolveCover(albumRequest(), false, sources()));
        client->candidates = {other->baseUrl() + "/Items/al1/Images/Primary?maxWidth=600"};
        // Makes the second base URL the one in use, to match the candidate set just above.
        client->setHostIndex(1);
        const CoverAnswer second = runTask(resolveCover(albumRequest(), false, sources()));
        QVERIFY(first.second && second.second);
        QCOMPARE(*second.second, *first.second);
        QCOMPARE(other->requestCount(), 0);
        QCOMPARE(readAll(*second.second), picture);

        // forceRefresh drops the entry and asks the host in use
        const CoverAnswer fresh = runTask(resolveCover(albumRequest(), true, sources()));
        QCOMPARE(other->requestCount("/Items/al1/Images/Primary"), 1);
        QVERIFY(fresh.second);
    }

    void serverHeadersGoOnlyToTheServersOwnOrigin()
    {
        // Not in the fixture's host list, so it counts as a foreign origin although it runs on the
        // same machine under another port.
        FakeHttpServer foreign;
        const QByteArray picture = pngBytes();
        foreign.route("GET", "/art.png", FakeReply::ok(picture, "image/png"));
        foreign.route("GET", "/moved.png", FakeReply::ok(picture, "image/png"));
        server->route("GET", "/redirected", FakeReply::redirect(foreign.baseUrl() + "/moved.png"));

        // a candidate on another host (an image URL the server gave) gets no credentials
        client->candidates = {foreign.baseUrl() + "/art.png"};
        QVERIFY(runTask(resolveCover(albumRequest(), false, sources())).second);
        // value(0) gives an empty record if nothing was requested, which would lack the header
        // too. The cover found just before shows that the request was made.
        QVERIFY(!foreign.requests("/art.png").value(0).hasHeader("authorization"));

        // the server's own URL gets them, and its redirect to another host does not
        CoverRequest request = albumRequest();
        // Another id as well as another URL, so the entry stored for al1 does not answer this
        // request.
        request.id = QStringLiteral("al2");
        client->candidates = {server->baseUrl() + "/redirected"};
        QVERIFY(runTask(resolveCover(request, false, sources())).second);
        QVERIFY(server->requests("/redirected").value(0).hasHeader("authorization"));
        QVERIFY(!foreign.requests("/moved.png").value(0).hasHeader("authorization"));
    }

    // The custom Authorization belongs to the configured API alone. After the redirect only the
    // User-Agent may travel on to the image host.
    void customRedirectIsFollowedWithoutItsAuthorization()
    {
        FakeHttpServer images;
        const QByteArray picture = jpegBytes();
        // The route takes any method, because both the HEAD and the GET may follow the redirect.
        images.route("*", "/real.jpg", FakeReply::ok(picture, "image/jpeg"));
        other->route("*", "/api", FakeReply::redirect(images.baseUrl() + "/real.jpg"));
        settings.preferServerApi = false;
        const CoverAnswer answer = runTask(resolveCover(albumRequest(), false, sources()));
        QVERIFY(answer.second);
        // The custom URL /api?... has no file extension, so .jpg has to come from what the
        // redirect led to.
        QVERIFY(answer.second->endsWith(".jpg"));
        QCOMPARE(readAll(*answer.second), picture);
        QCOMPARE(other->requests("/api").value(0).method, QByteArray("HEAD"));
        QCOMPARE(other->requests("/api").value(0).header("Authorization"), QByteArray("Bearer custom-secret"));
        const QList<RecordedRequest> fetched = images.requests("/real.jpg");
        QVERIFY(!fetched.isEmpty());
        for (const RecordedRequest& r : fetched) {
            QVERIFY(!r.hasHeader("Authorization"));
            QCOMPARE(r.header("User-Agent"), QByteArray(kCustomCoverUserAgent));
        }
        // the entry is the custom URL's own
        QVERIFY(cache->storedFile(QStringLiteral("/api?artist=A%2FB&album=X%20Y")));
    }

    // Stores five files, k0 to k4, under a limit of three. The oldest go first, so k0 must be gone
    // and k4 must remain.
    void cacheKeepsAtMostItsFileCount()
    {
        // The last value is the file count under test.
        ImageCache small(ImageCacheOptions{folder->temp() + "/small", 30, 3});
        server->route("GET", "/p*", FakeReply::ok(pngBytes(), "image/png"));
        QStringList files;
        for (int i = 0; i < 5; ++i) {
            files << runTask(small.file(server->url(QStringLiteral("/p%1").arg(i)), QStringLiteral("k%1").arg(i), {}));
            QTest::qWait(15); // distinct modification times
        }
        QCOMPARE(QDir(folder->temp() + "/small").entryList(QDir::Files).size(), 3);
        QVERIFY(!QFile::exists(files[0]));
        QVERIFY(QFile::exists(files[4]));
    }

    // Requests for a key that is already being downloaded wait for that download instead of
    // starting their own.
    void overlappingRequestsShareOneDownload()
    {
        // The delay keeps the first download open long enough for the other two calls to arrive
        // while it runs.
        server->route("GET", "/slow", FakeReply::ok(pngBytes(), "image/png").delayed(200));
        // A coroutine lambda keeps its captures in the lambda object, not in the coroutine frame,
        // so fetch has to outlive the tasks it makes.
        auto fetch = [this]() -> QCoro::Task<QString> {
            co_return co_await cache->file(server->url("/slow"), QStringLiteral("slow"), {});
        };
        // three at once: the one that downloads and two that wait for it, each given the file
        QCoro::Task<QString> first = fetch();
        QCoro::Task<QString> second = fetch();
        QCoro::Task<QString> third = fetch();
        // The tasks already run when they are created, as QCoro tasks start at once; runTask only
        // waits for each result.
        const QString a = runTask(std::move(first));
        const QString b = runTask(std::move(second));
        const QString c = runTask(std::move(third));
        QVERIFY(!a.isEmpty());
        QCOMPARE(b, a);
        QCOMPARE(c, a);
        QCOMPARE(server->requestCount("/slow"), 1);

        // a failing download fails every waiter, and the next request asks again
        server->route("GET", "/down", FakeReply::withStatus(502).delayed(200));
        // Turns HttpError into false so that each waiter's failure can be checked. Any other
        // exception still escapes and fails the test.
        auto broken = [this]() -> QCoro::Task<bool> {
            try {
                co_await cache->file(server->url("/down"), QStringLiteral("down"), {});
            } catch (const HttpError&) {
                co_return false;
            }
            co_return true;
        };
        QCoro::Task<bool> one = broken();
        QCoro::Task<bool> two = broken();
        // Both calls overlap within the 200 ms delay, so one 502 answers both and the count stays
        // at 1. Only the call made after they have ended raises it to 2.
        QVERIFY(!runTask(std::move(one)));
        QVERIFY(!runTask(std::move(two)));
        QCOMPARE(server->requestCount("/down"), 1);
        QVERIFY(!runTask(broken()));
        QCOMPARE(server->requestCount("/down"), 2);
    }

    // Age is judged by the file's modification time, so the test moves that time back instead of
    // waiting.
    void staleFilesAreFetchedAgain()
    {
        server->route("GET", "/p", FakeReply::ok(pngBytes(), "image/png"));
        const QString file = runTask(cache->file(server->url("/p"), QStringLiteral("k"), {}));
        // Still fresh, so the stored file answers and the count stays at 1.
        runTask(cache->file(server->url("/p"), QStringLiteral("k"), {}));
        QCOMPARE(server->requestCount("/p"), 1);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // setFileTime works only on an open file, hence the open and close around it.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-31), QFileDevice::FileModificationTime));
        f.close();
        runTask(cache->file(server->url("/p"), QStringLiteral("k"), {}));
        QCOMPARE(server->requestCount("/p"), 2);
        // a stale file still serves when the server is gone
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The second fetch wrote the file anew, which made it fresh again, so it has to be aged
        // once more.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-31), QFileDevice::FileModificationTime));
        f.close();
        server->route("GET", "/p", FakeReply::withStatus(503));
        // The refresh fails with 503, and the old path is returned instead of an exception. An old
        // cover is better than none.
        QCOMPARE(runTask(cache->file(server->url("/p"), QStringLiteral("k"), {})), file);
    }

    // Only pictures are stored: an error answer, even one that claims to be a picture, leaves
    // nothing in the cache, and the failure says what came instead.
    void onlyPicturesAreCached_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("kept");
        const QByteArray xml = R"(<?xml version="1.0"?><subsonic-response status="failed"><error code="70"/></subsonic-response>)";
        // The declared type claims a picture but the body is XML, so the type alone must not
        // decide.
        QTest::newRow("XML error as a JPEG") << xml << QByteArray("image/jpeg") << false;
        QTest::newRow("XML error as XML") << xml << QByteArray("text/xml") << false;
        QTest::newRow("JSON error") << QByteArray(R"({"error":"gone"})") << QByteArray("application/json") << false;
        // The reverse case: with no type given, the PNG signature in the body is enough.
        QTest::newRow("PNG without a type") << pngBytes() << QByteArray() << true;
        // Only the leading FF D8 FF bytes are real JPEG; the rest is text, so the check must not
        // need a decodable picture.
        QTest::newRow("JPEG") << QByteArray("\xff\xd8\xff\xe0 cover") << QByteArray("image/jpeg") << true;
        QTest::newRow("SVG") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>") << QByteArray("image/svg+xml") << true;
    }
    void onlyPicturesAreCached()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(bool, kept);
        server->route("GET", "/p", FakeReply::ok(body, type));
        QString message;
        QString file;
        // Exactly one of file and message ends up filled: a refused body throws, which leaves file
        // empty.
        try {
            file = runTask(cache->file(server->url("/p"), QStringLiteral("k"), {}));
        } catch (const HttpError& e) {
            message = e.message();
        }
        QCOMPARE(!file.isEmpty(), kept);
        // Counts the files in the folder itself, so a refused body that had been written to disk
        // would show up even though no path was returned.
        QCOMPARE(QDir(cache->options().folder).entryList(QDir::Files).size(), kept ? 1 : 0);
        if (!kept)
            QVERIFY2(message.contains(QStringLiteral("not a picture")) && message.contains(QString::fromLatin1(type)),
                     qPrintable(message));
    }

    // Callers of resolveCover get an empty answer where ImageCache::file would throw.
    void failuresAnswerNoCoverWithoutThrowing()
    {
        // A loopback port on which no server of this test listens, so the connection fails without
        // leaving the machine.
        client->candidates = {QStringLiteral("http://127.0.0.1:1/cover")};
        const CoverAnswer answer = runTask(resolveCover(albumRequest(), false, sources()));
        QVERIFY(!answer.second);
        CoverSources none = sources();
        // No music service for the request: the answer then has neither a URL nor a file.
        none.server = [](const CoverRequest&) { return std::shared_ptr<MusicService>(); };
        const CoverAnswer nothing = runTask(resolveCover(albumRequest(), false, none));
        QCOMPARE(nothing.first, QString());
        QVERIFY(!nothing.second);
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestCoverResolve)
#include "tst_cover_resolve.moc"
