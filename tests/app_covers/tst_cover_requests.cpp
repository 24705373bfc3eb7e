// What the program's cover pipeline asks a Subsonic server, counted at the server: only the
// cover ids the server gave, and a refused one once while the program runs.
#include "app/covers/resolve_cover.h"
#include "support/current_subsonic_fake.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include "cover_fixtures.h"

#include <QTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QByteArray kAlbumCounts = " songCount=\"1\" duration=\"60\" created=\"2024-01-01T00:00:00\"";

} // namespace

class TestCoverRequests : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> folder;
    std::unique_ptr<CurrentSubsonicFake> server;
    FakeSubsonicServer* fake = nullptr;

    QStringList coverIdsAsked() const
    {
        QStringList ids;
        for (const RecordedRequest& request : fake->requests(QStringLiteral("getCoverArt")))
            ids << request.query(QStringLiteral("id"));
        return ids;
    }

    // The albums and artists as the client reads them from the server's lists.
    QList<Album> albums() const
    {
        AlbumQuery query;
        query.pageSize = 20;
        return runTask(server->current.client()->getAlbums(query)).items;
    }

    static CoverRequest requestOf(const Album& album)
    {
        CoverRequest request;
        request.type = CoverType::album;
        request.id = album.id;
        request.coverArtId = album.coverArtId;
        request.album = album.title;
        return request;
    }

private slots:
    void init()
    {
        folder = std::make_unique<TempAppFolder>();
        server = std::make_unique<CurrentSubsonicFake>();
        fake = &server->fake;
        // One album with its cover, one the server has none for, one whose cover it refuses as
        // supysonic does: error 0 inside HTTP 200.
        fake->answer(QStringLiteral("getAlbumList2"),
                     "<albumList2><album id=\"al1\" name=\"With\" coverArt=\"cv1\"" + kAlbumCounts
                         + "/><album id=\"al2\" name=\"Without\"" + kAlbumCounts + "/><album id=\"al3\" name=\"Refused\" coverArt=\"cv3\""
                         + kAlbumCounts + "/></albumList2>");
        fake->answer(QStringLiteral("getArtists"),
                     "<artists ignoredArticles=\"\"><index name=\"A\"><artist id=\"ar1\" name=\"Ann\" albumCount=\"1\"/>"
                     "<artist id=\"ar2\" name=\"Abe\" albumCount=\"1\" coverArt=\"cv-ar2\"/></index></artists>");
        fake->reply(QStringLiteral("getCoverArt"), [](const RecordedRequest& request) {
            if (request.query(QStringLiteral("id")).startsWith(QLatin1String("cv3")))
                return FakeReply::xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?><subsonic-response xmlns=\"http://subsonic.org/restapi\" "
                                      "status=\"failed\" version=\"1.10.2\"><error code=\"0\" message=\"Invalid ID\"/></subsonic-response>");
            return FakeReply::ok(pngBytes(), "image/png");
        });
    }

    void cleanup()
    {
        const QStringList problems = fake->problems();
        server.reset();
        fake = nullptr;
        folder.reset();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void onlyTheCoverIdsTheServerGaveAreAsked()
    {
        const QList<Album> listed = albums();
        QCOMPARE(listed.size(), 3);
        QVERIFY(runTask(resolveCover(requestOf(listed[0]))).second);
        QVERIFY(!runTask(resolveCover(requestOf(listed[1]))).second);
        QCOMPARE(coverIdsAsked(), QStringList{"cv1"});

        // The artists: one without a cover id asks nothing, the other its own id.
        const QList<Artist> artists = runTask(server->current.client()->getArtists(ArtistQuery{})).items;
        QCOMPARE(artists.size(), 2);
        for (const Artist& artist : artists) {
            CoverRequest request;
            request.type = CoverType::artist;
            request.id = artist.itemId;
            request.coverArtId = artist.artistImageUrl.value_or(QString());
            request.artist = artist.name;
            QCOMPARE(runTask(resolveCover(request)).second.has_value(), artist.itemId == QLatin1String("ar2"));
        }
        QCOMPARE(coverIdsAsked(), (QStringList{"cv1", "cv-ar2"}));
    }

    void aRefusedCoverIsAskedOnceWhileTheProgramRuns()
    {
        const Album refused = albums().value(2);
        QCOMPARE(refused.coverArtId, QStringLiteral("cv3"));
        for (int view = 0; view < 3; ++view)
            QVERIFY(!runTask(resolveCover(requestOf(refused))).second);
        QCOMPARE(coverIdsAsked(), QStringList{"cv3"});

        // a new start (a new image cache) asks once more; a forced reload asks too
        ImageCache restarted(ImageCacheOptions{folder->temp() + QStringLiteral("/restarted")});
        CoverSources sources = defaultCoverSources();
        sources.cache = &restarted;
        QVERIFY(!runTask(resolveCover(requestOf(refused), false, sources)).second);
        QVERIFY(!runTask(resolveCover(requestOf(refused), false, sources)).second);
        QCOMPARE(coverIdsAsked().size(), 2);
        QVERIFY(!runTask(resolveCover(requestOf(refused), true, sources)).second);
        QCOMPARE(coverIdsAsked().size(), 3);
    }
};

QTEST_MAIN(TestCoverRequests)
#include "tst_cover_requests.moc"
