// What the program's cover pipeline asks a Jellyfin or Emby server, counted at the server: only
// the pictures the server named, each with its tag; an item without one shows the default picture.
#include "media_browser_fixture.h"

#include "app/covers/resolve_cover.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class TestMediaBrowserCoverRequests : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> m_folder;
    std::unique_ptr<MediaBrowserFixture> m_fixture;

    // The picture requests the fake had, by item id, with the tag each named.
    QMultiHash<QString, QString> picturesAsked() const
    {
        static const QRegularExpression picture(QStringLiteral("^/Items/([^/]+)/Images/Primary$"));
        QMultiHash<QString, QString> asked;
        for (const RecordedRequest& request : m_fixture->fake.http().requests())
            if (const auto match = picture.match(request.path); match.hasMatch())
                asked.insert(match.captured(1), request.query(QStringLiteral("tag")));
        return asked;
    }

    // A cover of the server's item as the pages ask for it.
    CoverRequest request(CoverType type, const QString& id, const QString& coverArtId) const
    {
        CoverRequest request;
        request.type = type;
        request.id = id;
        request.coverArtId = coverArtId;
        request.server = m_fixture->server;
        return request;
    }

private slots:
    void init() { m_folder = std::make_unique<TempAppFolder>(); }
    void cleanup()
    {
        verifyAndDrop(m_fixture);
        m_folder.reset();
    }

    void onlyThePicturesTheServerNamedAreAsked_data() { addKindRows(); }
    void onlyThePicturesTheServerNamedAreAsked()
    {
        QFETCH(bool, emby);
        m_fixture = std::make_unique<MediaBrowserFixture>(emby);
        MediaBrowserFixture& f = *m_fixture;
        // Album 1 and artist 1 have pictures, album 2 and artist 2 none; song 3 (of album 1)
        // has one of its own, the others only their album's.
        f.fake.generateLibrary(4, 2, 2, 0);
        f.fake.withoutPicture = {QStringLiteral("al2"), QStringLiteral("ar2")};
        f.fake.songsWithPicture = {QStringLiteral("s3")};
        f.signIn();

        ImageCache cache(ImageCacheOptions{m_folder->temp() + QStringLiteral("/covers")});
        CoverSources sources = defaultCoverSources();
        sources.cache = &cache;
        const auto shown = [&](const CoverRequest& cover) { return runTask(resolveCover(cover, false, sources)).second.has_value(); };

        QMap<QString, bool> shows;  // item → a picture shows
        for (const Album& album : runTask(f.client().getAlbums(AlbumQuery{})).items)
            shows[album.id] = shown(request(CoverType::album, album.id, album.coverArtId));
        for (const Artist& artist : runTask(f.client().getArtists()).items)
            shows[artist.itemId] = shown(request(CoverType::artist, artist.itemId, artist.artistImageUrl.value_or(QString())));
        SongQuery songs;
        songs.pageSize = 10;
        for (const Song& song : runTask(f.client().getSongs(songs)).items) {
            // a song row's own cover, and the album cover the queue and the album links show
            shows[song.id] = shown(request(CoverType::song, song.id, song.coverArtId.value_or(QString())));
            QCOMPARE(shown(request(CoverType::album, song.albumId, song.coverArtId.value_or(QString()))), shows[song.id]);
        }
        const QMap<QString, bool> expected{{"al1", true}, {"al2", false}, {"ar1", true}, {"ar2", false},
                                           {"s1", true},  {"s2", false},  {"s3", true},  {"s4", false}};
        QCOMPARE(shows, expected);

        // Each picture once (the songs of album 1 share its picture), by its tag; nothing else.
        const QMultiHash<QString, QString> asked = picturesAsked();
        QCOMPARE(QSet<QString>(asked.keyBegin(), asked.keyEnd()), (QSet<QString>{"al1", "ar1", "s3"}));
        for (const QString& id : asked.uniqueKeys())
            QCOMPARE(asked.values(id), QStringList{MediaBrowserFake::pictureTag(id)});
    }
};

QTEST_GUILESS_MAIN(TestMediaBrowserCoverRequests)
#include "tst_media_browser_cover_requests.moc"
