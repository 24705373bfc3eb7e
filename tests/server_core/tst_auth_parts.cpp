/*
 * Checks the pure functions that turn a login or a stored token into query items, headers and form
 * fields for several music server kinds. No request is sent: the tests call a function and compare
 * its result with literal lists. The comparisons are on ordered lists, so moving a field fails a
 * test just as dropping one does. valueOf and keysOf pick the query lists apart where a random
 * salt rules out comparing the complete list, and identity() supplies one fixed device to the
 * header tests.
 */
#include "server/auth/auth_parts.h"
#include "server/auth/crypto_text.h"

#include <QRegularExpression>
#include <QtTest>

using namespace velorin;

namespace {

// Gives the first match. A missing key and a key with an empty value both give an empty string, so
// tests that care about presence check keysOf as well.
QString valueOf(const QueryItems& items, const QString& key)
{
    for (const auto& item : items)
        if (item.first == key)
            return item.second;
    return {};
}

// Keeps order and duplicates, so comparing its result also catches an extra or repeated item.
QStringList keysOf(const QueryItems& items)
{
    QStringList keys;
    for (const auto& item : items)
        keys << item.first;
    return keys;
}

// The last two fields are the device's name in Chinese and in ASCII letters. They differ on
// purpose, so the header tests can tell which one ended up where.
ClientIdentity identity()
{
    return {QStringLiteral("dev123"), QStringLiteral("Velorin"), QStringLiteral("1.2.0"), QStringLiteral("书房电脑"),
            QStringLiteral("shufangdiannao")};
}

} // namespace

class TestAuthParts : public QObject {
    Q_OBJECT
private slots:
    void md5AndRandom()
    {
        QCOMPARE(md5Hex(QStringLiteral("")), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        // UTF-8, not Latin-1 or UTF-16
        QCOMPARE(md5Hex(QStringLiteral("中")), QString::fromLatin1(QCryptographicHash::hash("\xe4\xb8\xad", QCryptographicHash::Md5).toHex()));
        const QRegularExpression alnum(QStringLiteral("^[A-Za-z0-9]{24}$"));
        // The set drops duplicates, so reaching size 20 after 20 inserts proves that no string
        // came up twice.
        QSet<QString> seen;
        for (int i = 0; i < 20; ++i) {
            const QString text = randomAlnum(24);
            QVERIFY2(alnum.match(text).hasMatch(), qPrintable(text));
            seen.insert(text);
        }
        QCOMPARE(seen.size(), 20);
        QCOMPARE(randomAlnum(0), QString());
    }

    void subsonicTokenQuery()
    {
        const auto first = subsonicAuthQuery(QStringLiteral("ann"), QStringLiteral("sésame"), QStringLiteral("Velorin"), false);
        const auto second = subsonicAuthQuery(QStringLiteral("ann"), QStringLiteral("sésame"), QStringLiteral("Velorin"), false);
        // The absence of "p" matters here: the password itself must not travel when a token is
        // used.
        QCOMPARE(keysOf(first), (QStringList{"u", "v", "c", "s", "t"}));
        QCOMPARE(valueOf(first, "u"), QStringLiteral("ann"));
        QCOMPARE(valueOf(first, "v"), QStringLiteral("1.15.0"));
        QCOMPARE(valueOf(first, "c"), QStringLiteral("Velorin"));
        for (const auto& query : {first, second}) {
            const QString salt = valueOf(query, "s");
            QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{6}$")).match(salt).hasMatch());
            // The token depends on the order password, then salt, and on the accented letter being
            // hashed as UTF-8. It is recomputed from the salt the query itself carries, since that
            // salt can't be known beforehand.
            QCOMPARE(valueOf(query, "t"), md5Hex(QStringLiteral("sésame") + salt));
        }
        // The arguments of both calls were equal, so a difference can come only from a fresh salt
        // per call.
        QVERIFY(valueOf(first, "s") != valueOf(second, "s"));
        QVERIFY(valueOf(first, "t") != valueOf(second, "t"));
    }

    void legacyQuery_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii") << "sesame" << "enc:736573616d65";
        // The tab is byte 0x09 and must give "09". Without padding the text would be 61962, an odd
        // number of digits that can't be split back into bytes.
        QTest::newRow("below 16 keeps its leading zero") << QStringLiteral("a\tb") << "enc:610962";
        QTest::newRow("latin-1 as two bytes") << QStringLiteral("é") << "enc:c3a9";
        QTest::newRow("cjk as three bytes") << QStringLiteral("中") << "enc:e4b8ad";
        // U+017F doesn't fit in one byte. Hex of the character number would give 17f, while its
        // UTF-8 bytes give c5bf.
        QTest::newRow("above 255") << QStringLiteral("ſ") << "enc:c5bf";
        // QString stores this character as two UTF-16 units. They have to be encoded together, as
        // neither half has a valid UTF-8 form alone.
        QTest::newRow("surrogate pair as four bytes") << QString::fromUcs4(U"\U0001F3B5") << "enc:f09f8eb5";
        QTest::newRow("empty") << "" << "enc:";
    }

    void legacyQuery()
    {
        QFETCH(QString, password);
        QFETCH(QString, expected);
        const auto query = subsonicAuthQuery(QStringLiteral("ann"), password, QStringLiteral("Velorin"), true);
        // With the last argument true, "p" takes the place of both "s" and "t".
        QCOMPARE(keysOf(query), (QStringList{"u", "v", "c", "p"}));
        QCOMPARE(valueOf(query, "p"), expected);
    }

    void navidromeQuery()
    {
        const auto query = navidromeAuthQuery(NavidromeQueryAuth{"ann", "tok", "salt"}, QStringLiteral("Velorin"));
        QCOMPARE(query, (QueryItems{{"u", "ann"}, {"t", "tok"}, {"s", "salt"}, {"f", "json"}, {"v", "1.15.0"}, {"c", "Velorin"}}));
        // Without credentials u, t and s are left out entirely rather than sent empty.
        QCOMPARE(keysOf(navidromeAuthQuery(std::nullopt, QStringLiteral("Velorin"))), (QStringList{"f", "v", "c"}));
    }

    void headers()
    {
        // The ASCII device name goes into this header, and without a token the Token part is
        // missing, not blank.
        QCOMPARE(mediaBrowserAuthorization(identity(), std::nullopt),
                 QStringLiteral("MediaBrowser Client=\"Velorin\", Device=\"shufangdiannao\", DeviceId=\"dev123\", Version=\"1.2.0\""));
        QCOMPARE(mediaBrowserHeaders(identity(), QStringLiteral("abc")),
                 (HeaderList{{"authorization",
                              "MediaBrowser Client=\"Velorin\", Device=\"shufangdiannao\", DeviceId=\"dev123\", "
                              "Version=\"1.2.0\", Token=\"abc\""}}));

        QCOMPARE(navidromeHeaders(QStringLiteral("jwt"), QStringLiteral("id7")),
                 (HeaderList{{"x-nd-authorization", "Bearer jwt"}, {"x-nd-client-unique-id", "id7"}}));
        // A missing token empties the whole list, even though a client id was given.
        QVERIFY(navidromeHeaders(std::nullopt, QStringLiteral("id7")).isEmpty());

        // Plex gets both names: the Chinese one as UTF-8 bytes in X-Plex-Device, the ASCII one in
        // X-Plex-Device-Name.
        const HeaderList plex{{"X-Plex-Client-Identifier", "dev123"}, {"X-Plex-Platform", "Windows"},
                              {"X-Plex-Provides", "player"},          {"X-Plex-Product", "Velorin"},
                              {"X-Plex-Version", "1.2.0"},            {"X-Plex-Device", QStringLiteral("书房电脑").toUtf8()},
                              {"X-Plex-Device-Name", "shufangdiannao"}};
        QCOMPARE(plexHeaders(identity(), std::nullopt), plex);
        const HeaderList withToken = plex + HeaderList{{"X-Plex-Token", "ptok"}};
        QCOMPARE(plexHeaders(identity(), QStringLiteral("ptok")), withToken);
    }

    void audioStationCookies_data()
    {
        QTest::addColumn<QVariant>("cookies");
        QTest::addColumn<QVariant>("did");
        QTest::addColumn<QString>("expected");
        QTest::newRow("did put in front") << QVariant("id=abc") << QVariant("D1") << "did=D1; id=abc";
        // A did already in the stored cookies wins: D0 stays, D1 is ignored and the text is
        // unchanged.
        QTest::newRow("did already there") << QVariant("id=abc; did=D0") << QVariant("D1") << "id=abc; did=D0";
        QTest::newRow("no cookies, no did") << QVariant() << QVariant() << "";
        // The separator is added even when nothing follows it.
        QTest::newRow("no cookies, did") << QVariant() << QVariant("D1") << "did=D1; ";
        QTest::newRow("cookies, no did") << QVariant("id=abc") << QVariant() << "id=abc";
    }

    void audioStationCookies()
    {
        QFETCH(QVariant, cookies);
        QFETCH(QVariant, did);
        QFETCH(QString, expected);
        // An invalid QVariant stands for an absent value, which a QString column couldn't tell
        // from an empty one.
        auto opt = [](const QVariant& v) { return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; };
        // Both headers are expected in all rows, so with neither cookies nor did the cookie header
        // is still there with an empty value.
        QCOMPARE(audioStationHeaders(opt(cookies), opt(did)),
                 (HeaderList{{"cookie", expected.toUtf8()}, {"content-type", "application/x-www-form-urlencoded"}}));
    }

    void loginBodies()
    {
        QCOMPARE(subsonicLoginBody("ann", "pw"), (FieldList{{"username", "ann"}, {"password", "pw"}}));
        QCOMPARE(mediaBrowserLoginBody("ann", "pw"), (FieldList{{"Username", "ann"}, {"Pw", "pw"}}));

        AudioStationLogin login{"ann", "pw", std::nullopt, "shufang", std::nullopt, std::nullopt};
        const FieldList base{{"account", "ann"}, {"passwd", "pw"},       {"api", "SYNO.API.Auth"},
                             {"session", "audiostation"}, {"version", "6"}, {"method", "login"},
                             {"device_name", "shufang"}, {"enable_device_token", "yes"}};
        QCOMPARE(audioStationLoginBody(login), base);
        login.token = QStringLiteral("stored");
        login.otpCode = QStringLiteral("123456");
        login.deviceId = QStringLiteral("D1");
        FieldList withAll = base;
        // A stored token replaces the password in "passwd" instead of adding a field; index 1 is
        // that field in base.
        withAll[1].second = QStringLiteral("stored");
        withAll << QPair<QString, QVariant>("otp_code", "123456") << QPair<QString, QVariant>("device_id", "D1");
        QCOMPARE(audioStationLoginBody(login), withAll);

        const auto plex = plexLoginBody("ann", "pw", std::nullopt);
        // QCOMPARE leaves the function on failure, so the size check also guards the plex[2]
        // accesses below.
        QCOMPARE(plex.size(), 3);
        QCOMPARE(plex[2].first, QStringLiteral("rememberMe"));
        // The type is checked separately because toBool() would also accept the string "true".
        QCOMPARE(plex[2].second.metaType(), QMetaType::fromType<bool>());
        QCOMPARE(plex[2].second.toBool(), true);
        const auto plexOtp = plexLoginBody("ann", "pw", QStringLiteral("999"));
        QCOMPARE(plexOtp.last(), (QPair<QString, QVariant>("verificationCode", "999")));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAuthParts)
#include "tst_auth_parts.moc"
