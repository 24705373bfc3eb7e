/*
 * Pins down what is hidden before URLs, header values and free text are written out, and what has
 * to stay readable. Secrets are recognised by the name of the parameter or header, or by their
 * place in a URL, and replaced by three asterisks, while hosts, paths and harmless parameters are
 * kept for diagnosis. The three groups of tests go through maskUrl, maskHeaderValue and
 * maskSecrets; the last finds the same kinds of secrets inside longer messages.
 */
#include "base/secret_mask.h"

#include <QtTest>

using namespace velorin;

class TestSecretMask : public QObject {
    Q_OBJECT
private slots:
    void urls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("masked");
        // Only the values of t and s go; the user name, version and client name stay, as does the
        // order of the parameters.
        QTest::newRow("subsonic token") << "http://h/rest/ping.view?u=bob&t=abc123&s=salt01&v=1.15.0&c=Velorin"
                                        << "http://h/rest/ping.view?u=bob&t=***&s=***&v=1.15.0&c=Velorin";
        QTest::newRow("legacy password") << "http://h/rest/ping.view?u=bob&p=enc:736563726574"
                                         << "http://h/rest/ping.view?u=bob&p=***";
        QTest::newRow("audio station sid") << "https://nas:5001/webapi/AudioStation/stream.cgi?id=music_1&_sid=S3CR3T"
                                           << "https://nas:5001/webapi/AudioStation/stream.cgi?id=music_1&_sid=***";
        QTest::newRow("plex token") << "http://plex:32400/library/parts/1/file.flac?X-Plex-Token=tok"
                                    << "http://plex:32400/library/parts/1/file.flac?X-Plex-Token=***";
        QTest::newRow("emby api key") << "http://emby/Audio/1/stream?static=true&api_key=k"
                                      << "http://emby/Audio/1/stream?static=true&api_key=***";
        // The secret sits in a URL that is itself a percent-encoded parameter value. It is masked
        // inside, and the asterisks are encoded as %2A, so the outer URL keeps its form.
        QTest::newRow("nested plex url")
            << "http://plex/photo/:/transcode?width=300&url=%2Flibrary%2Fthumb%3FX-Plex-Token%3Dtok"
            << "http://plex/photo/:/transcode?width=300&url=%2Flibrary%2Fthumb%3FX-Plex-Token%3D%2A%2A%2A";
        QTest::newRow("user info password") << "http://bob:pw@h/x" << "http://bob:***@h/x";
        // Names must match as a whole: size and sort begin with s but are not the parameter s, and
        // p as a value is no password.
        QTest::newRow("nothing secret") << "http://h/a?id=1&size=20&sort=p" << "http://h/a?id=1&size=20&sort=p";
        // On the local machine's address, a first path segment of 32 hex digits is a token and is
        // masked along with t.
        QTest::newRow("proxy token") << "http://127.0.0.1:40123/0123456789abcdef0123456789abcdef/rest/stream.view?id=1&t=x"
                                     << "http://127.0.0.1:40123/***/rest/stream.view?id=1&t=***";
        // The same segment on another host is an ordinary path and stays, so the host decides.
        QTest::newRow("hex path on a server") << "http://h/0123456789abcdef0123456789abcdef/x"
                                              << "http://h/0123456789abcdef0123456789abcdef/x";
    }
    void urls()
    {
        QFETCH(QString, url);
        QFETCH(QString, masked);
        QCOMPARE(maskUrl(url), masked);
    }

    void headers_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("secret");
        QTest::newRow("Authorization") << QByteArray("Authorization") << true;
        QTest::newRow("x-nd-authorization") << QByteArray("x-nd-authorization") << true;
        QTest::newRow("X-Plex-Token") << QByteArray("X-Plex-Token") << true;
        QTest::newRow("cookie any case") << QByteArray("Cookie") << true;
        QTest::newRow("set-cookie") << QByteArray("Set-Cookie") << true;
        QTest::newRow("accept") << QByteArray("Accept") << false;
        // Shares its prefix with the token header above, so a match on the prefix alone would hide
        // too much.
        QTest::newRow("X-Plex-Product") << QByteArray("X-Plex-Product") << false;
    }
    void headers()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, secret);
        // Compares the outcome with the expected flag, so a harmless header that gets masked fails
        // just like a secret one that doesn't.
        QCOMPARE(maskHeaderValue(name, "value") == "***", secret);
    }

    void freeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("url inside an error")
            << "Connection refused: http://h/rest/stream?id=1&u=bob&t=abc&s=def"
            << "Connection refused: http://h/rest/stream?id=1&u=bob&t=***&s=***";
        // For a secret header the whole rest of the line is replaced, scheme and quotes included,
        // since the secret may stand anywhere in it.
        QTest::newRow("header line") << "Authorization: MediaBrowser Token=\"x\"" << "Authorization: ***";
        QTest::newRow("cookie header") << "cookie: id=abc; _sid=zz" << "cookie: ***";
        QTest::newRow("nd header") << "x-nd-authorization: Bearer abc" << "x-nd-authorization: ***";
        // A form body has no URL around it, yet its fields are masked by name: password, one-time
        // code and device id go, while account and api stay.
        QTest::newRow("audio station sign-in form")
            << "account=ann&passwd=pw%21&api=SYNO.API.Auth&otp_code=123456&device_id=D1"
            << "account=ann&passwd=***&api=SYNO.API.Auth&otp_code=***&device_id=***";
        QTest::newRow("audio station session") << "session sid=S2 did=D1" << "session sid=*** did=***";
        QTest::newRow("set-cookie header") << "Set-Cookie: id=S2; path=/" << "Set-Cookie: ***";
        // A lone s=1 in running text is masked as well, up to the next space; the words around it
        // stay.
        QTest::newRow("plain words stay") << "track s=1 is fine? yes" << "track s=*** is fine? yes";
        QTest::newRow("no secrets") << "播放异常：file not found" << "播放异常：file not found";
        // The token here mixes upper and lower case hex digits, and the full stop that ends the
        // sentence is kept.
        QTest::newRow("proxy url in a player's report")
            << "[stream] Failed to open http://127.0.0.1:40123/0123456789abcdef0123456789ABCDEF/rest/stream.view?id=1."
            << "[stream] Failed to open http://127.0.0.1:40123/***/rest/stream.view?id=1.";
        // The token ends at the quotation mark instead of a slash, and the quotation mark must
        // survive. The host name localhost counts as the local machine too.
        QTest::newRow("proxy url without a path after the token")
            << "open \"http://localhost:1/0123456789abcdef0123456789abcdef\" failed"
            << "open \"http://localhost:1/***\" failed";
    }
    void freeText()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(maskSecrets(text), masked);
    }
};

QTEST_GUILESS_MAIN(TestSecretMask)
#include "tst_secret_mask.moc"
