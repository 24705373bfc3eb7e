#include "media_browser_fixture.h"

#include "server/auth/request_auth.h"
#include "server/urls/stream_urls.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class TestMediaBrowserUrls : public QObject {
    Q_OBJECT

    std::unique_ptr<MediaBrowserFixture> m_fixture;

private slots:
    void cleanup() { verifyAndDrop(m_fixture); }

    void streamUrl_data()
    {
        QTest::addColumn<bool>("emby");
        QTest::addColumn<QString>("songId");
        QTest::addColumn<AudioFormat>("format");
        QTest::addColumn<AudioQuality>("quality");
        QTest::addColumn<QString>("expected");  // after the base URL
        for (const bool emby : {false, true}) {
            const char* kind = emby ? "emby" : "jellyfin";
            // The file as stored: no codec and no bit rate, whatever format was asked for.
            // Emby names the media source it plays (the song's own for a single file).
            const QString source = emby ? QStringLiteral("&MediaSourceId=%1") : QString();
            // Emby's definition requires a container even then: the client knows none here, so
            // it names the format asked for.
            QTest::addRow("%s origin", kind) << emby << "s1" << AudioFormat::opus << AudioQuality::origin
                                             << "Audio/s1/stream?static=true"
                                                    + (emby ? QStringLiteral("&Container=opus") : QString()) + source.arg("s1");
            // Emby transcodes only into a container the URL names.
            const QString container = emby ? QStringLiteral("&Container=%1") + source.arg("s1") : QString();
            QTest::addRow("%s low aac", kind) << emby << "s1" << AudioFormat::aac << AudioQuality::low
                                              << "Audio/s1/stream?audioCodec=aac&audioBitRate=128000" + container.arg("aac");
            QTest::addRow("%s high mp3", kind) << emby << "s1" << AudioFormat::mp3 << AudioQuality::high
                                               << "Audio/s1/stream?audioCodec=mp3&audioBitRate=320000" + container.arg("mp3");
            QTest::addRow("%s higher opus", kind) << emby << "s1" << AudioFormat::opus << AudioQuality::higher
                                                  << "Audio/s1/stream?audioCodec=opus&audioBitRate=256000" + container.arg("opus");
            // The URL is encoded as a whole: a blank is escaped, the query's delimiters stay.
            QTest::addRow("%s id with a blank", kind) << emby << "a b" << AudioFormat::mp3 << AudioQuality::standard
                                                      << "Audio/a%20b/stream?audioCodec=mp3&audioBitRate=192000"
                                                             + (emby ? QStringLiteral("&Container=mp3&MediaSourceId=a%20b") : QString());
        }
    }
    void streamUrl()
    {
        QFETCH(bool, emby);
        QFETCH(QString, songId);
        QFETCH(AudioFormat, format);
        QFETCH(AudioQuality, quality);
        QFETCH(QString, expected);
        m_fixture = std::make_unique<MediaBrowserFixture>(emby);
        auto& f = *m_fixture;
        f.signIn();
        const QString url = f.client().streamUrl(songId, format, std::nullopt, quality);
        QCOMPARE(url, f.fake.baseUrl() + expected);
        // Credentials travel in headers, never in the URL.
        QVERIFY(!url.contains(*f.credentials().token));
    }

    // The player's stream request, as the server's definition takes it: the file as stored, of
    // a song whose type is known and of one whose type the server never said, and a transcode.
    void streamsAreTakenByTheServer_data()
    {
        QTest::addColumn<bool>("emby");
        QTest::addColumn<AudioQuality>("quality");
        QTest::addColumn<QString>("suffix");
        for (const bool emby : {false, true}) {
            const char* kind = emby ? "emby" : "jellyfin";
            QTest::addRow("%s origin flac", kind) << emby << AudioQuality::origin << "flac";
            QTest::addRow("%s origin of no known type", kind) << emby << AudioQuality::origin << "";
            QTest::addRow("%s low", kind) << emby << AudioQuality::low << "flac";
        }
    }
    void streamsAreTakenByTheServer()
    {
        QFETCH(bool, emby);
        QFETCH(AudioQuality, quality);
        QFETCH(QString, suffix);
        m_fixture = std::make_unique<MediaBrowserFixture>(emby);
        auto& f = *m_fixture;
        f.fake.generateLibrary(3, 1, 1, 0);
        f.signIn();
        HttpRequestOptions request;
        request.url = QUrl(songStreamUrl(f.client(), QStringLiteral("s2"), AudioFormat::mp3, QStringLiteral("ms2"),
                                         quality, suffix));
        request.headers = currentAuthHeaders(f.client()).value_or(HeaderList{});
        request.responseType = ResponseType::bytes;
        const HttpResponse answer = runTask(f.client().httpClient()->send(request));
        QCOMPARE(answer.status, 200);
        // A transcode comes in the format asked for, not as the file is stored.
        if (quality == AudioQuality::origin) {
            QCOMPARE(answer.body, f.fake.streamAudio);
        } else {
            const MediaBrowserFake::Transcoded mp3 = MediaBrowserFake::transcoded(QStringLiteral("mp3"));
            QVERIFY(!mp3.audio.isEmpty());
            QCOMPARE(answer.body, mp3.audio);
            QCOMPARE(answer.header("content-type"), QByteArray("audio/mpeg"));
        }
    }

    void coverUrl_data()
    {
        QTest::addColumn<bool>("emby");
        QTest::addColumn<QString>("itemId");
        QTest::addColumn<QString>("coverArtId");
        QTest::addColumn<QStringList>("expected");  // after the base URL
        const QString jellyfinSize = "/Images/Primary?fillHeight=600&fillWidth=600";
        const QString embySize = "/Images/Primary?maxHeight=600&maxWidth=600";
        // the picture the server named, with its tag
        QTest::newRow("jellyfin picture") << false << "s1" << "Items/al9/Images/Primary?tag=t9"
                                          << QStringList{"Items/al9/Images/Primary?tag=t9&fillHeight=600&fillWidth=600"};
        QTest::newRow("emby picture") << true << "s1" << "Items/al9/Images/Primary?tag=t9"
                                      << QStringList{"Items/al9/Images/Primary?tag=t9&maxHeight=600&maxWidth=600"};
        QTest::newRow("jellyfin without a picture asks nothing") << false << "al1" << "" << QStringList{};
        QTest::newRow("emby without a picture asks nothing") << true << "s1" << "" << QStringList{};
        QTest::newRow("emby without any id asks nothing") << true << "" << "" << QStringList{};
        // ids stored before the pictures' tags were read are asked as they were then
        QTest::newRow("jellyfin stored id") << false << "al1" << "al9" << QStringList{"Items/al1" + jellyfinSize};
        QTest::newRow("jellyfin stored id without item id") << false << "" << "al9" << QStringList{};
        QTest::newRow("emby item then cover art")
            << true << "s1" << "al1" << QStringList{"Items/s1" + embySize, "Items/al1" + embySize};
        QTest::newRow("emby same ids") << true << "al1" << "al1" << QStringList{"Items/al1" + embySize};
        QTest::newRow("emby without item id") << true << "" << "al1" << QStringList{"Items/al1" + embySize};
    }
    void coverUrl()
    {
        QFETCH(bool, emby);
        QFETCH(QString, itemId);
        QFETCH(QString, coverArtId);
        QFETCH(QStringList, expected);
        m_fixture = std::make_unique<MediaBrowserFixture>(emby);
        auto& f = *m_fixture;
        f.signIn();
        QStringList urls = f.client().coverUrl(itemId, "Album", "Artist", coverArtId, CoverType::album);
        for (QString& url : urls) {
            QVERIFY(url.startsWith(f.fake.baseUrl()));
            url.remove(0, f.fake.baseUrl().size());
        }
        QCOMPARE(urls, expected);
    }
};

QTEST_GUILESS_MAIN(TestMediaBrowserUrls)
#include "tst_media_browser_urls.moc"
