/*
 * Checks lyric translation end to end against a local fake HTTP server: what the Baidu and Google
 * engines send and read back, which engine the settings yield, and how a whole LRC text is
 * translated through a cache. The last tests split lines that already hold both languages and need
 * no server. init() puts a new server in m_fake before each test function and data row, so engines
 * are built inside the tests from its current address. Replies echo the request's own text in
 * angle brackets, so one expected string shows both what was sent and what was read.
 */
#include "lyrics/translation/baidu_translation_engine.h"
#include "lyrics/translation/google_translation_engine.h"
#include "lyrics/translation/pair_translated_lyrics.h"
#include "lyrics/translation/translate_lrc.h"
#include "server/http/http_client.h"
#include "settings/global_settings.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Baidu's reply for one text: "dst" is the text in brackets.
FakeReply baiduAnswer(const RecordedRequest& r)
{
    const QString q = r.query("q");
    QJsonObject item{{"src", q}, {"dst", "<" + q + ">"}};
    return FakeReply::json(QJsonDocument(QJsonObject{{"from", "en"}, {"to", "zh"}, {"trans_result", QJsonArray{item}}}));
}

// Google's web reply: the translation in pieces.
FakeReply googleAnswer(const RecordedRequest& r)
{
    const QString q = r.query("q");
    // The text is cut after two characters, so the engine has to join pieces: "Hello" gives
    // ["<He", "He"] and ["llo>", "llo"], and only the first entries put together make "<Hello>".
    const QJsonArray pieces{QJsonArray{"<" + q.left(2), q.left(2)}, QJsonArray{q.mid(2) + ">", q.mid(2)}};
    return FakeReply::json(QJsonDocument(QJsonArray{pieces, QJsonValue(), "en"}));
}

} // namespace

Q_DECLARE_METATYPE(velorin::TargetLanguage)
Q_DECLARE_METATYPE(velorin::TranslationType)
Q_DECLARE_METATYPE(velorin::test::FakeReply)

class TestLyricTranslation : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHttpServer> m_fake;
    HttpClient m_http;

    // Aims a new engine at the server of the current test, so an engine must not be kept from one
    // test to the next. The fixed salt makes the signature reproducible.
    std::shared_ptr<BaiduTranslationEngine> baidu()
    {
        auto engine = std::make_shared<BaiduTranslationEngine>("20240001", "app-key-123", m_fake->url("/api/trans/vip/translate"),
                                                               &m_http);
        engine->setSaltSource([] { return QStringLiteral("a1B2c3"); });
        return engine;
    }

private slots:
    // header lines are kept, so the rebuilt text starts with them
    void initTestCase() { GlobalSettings::instance().theme.ignoreEmptyLine = false; }
    void init() { m_fake = std::make_unique<FakeHttpServer>(); }

    void baiduSigning_data()
    {
        QTest::addColumn<TargetLanguage>("target");
        QTest::addColumn<QString>("to");
        QTest::newRow("enUs asks for en") << TargetLanguage::enUs << "en";
        QTest::newRow("zhCn asks for zh") << TargetLanguage::zhCn << "zh";
    }

    void baiduSigning()
    {
        QFETCH(TargetLanguage, target);
        QFETCH(QString, to);
        m_fake->route("GET", "/api/trans/vip/translate", baiduAnswer);
        const TranslationResult result = runTask(baidu()->translate(QStringLiteral("Hello 世界"), target));
        QCOMPARE(result.text, QStringLiteral("<Hello 世界>"));
        const RecordedRequest r = m_fake->lastRequest();
        // Lists are compared by position, so this fixes the order of the parameters and rules out
        // extra ones.
        QCOMPARE(r.queryKeys(), (QStringList{"q", "from", "to", "appid", "salt", "sign"}));
        QCOMPARE(r.query("q"), QStringLiteral("Hello 世界"));
        QCOMPARE(r.query("from"), QStringLiteral("auto"));
        QCOMPARE(r.query("to"), to);
        QCOMPARE(r.query("appid"), QStringLiteral("20240001"));
        QCOMPARE(r.query("salt"), QStringLiteral("a1B2c3"));
        // The signed text is app id, query, salt and key with nothing between them: 20240001,
        // Hello 世界, a1B2c3, app-key-123. The query goes in as plain UTF-8, not percent-encoded,
        // and toHex() gives lower-case digits, so an upper-case signature would fail here.
        const QByteArray expected =
            QCryptographicHash::hash(QStringLiteral("20240001Hello 世界a1B2c3app-key-123").toUtf8(), QCryptographicHash::Md5)
                .toHex();
        QCOMPARE(r.query("sign").toLatin1(), expected);
        // the key itself never travels
        QVERIFY(!r.target.contains("app-key-123"));
    }

    void googleLanguages_data()
    {
        QTest::addColumn<TargetLanguage>("target");
        QTest::addColumn<QString>("tl");
        QTest::newRow("enUs asks for en") << TargetLanguage::enUs << "en";
        QTest::newRow("zhCn asks for zh-cn") << TargetLanguage::zhCn << "zh-cn";
    }

    void googleLanguages()
    {
        QFETCH(TargetLanguage, target);
        QFETCH(QString, tl);
        m_fake->route("GET", "/translate_a/single", googleAnswer);
        GoogleTranslationEngine engine(m_fake->url("/translate_a/single"), &m_http);
        QCOMPARE(runTask(engine.translate(QStringLiteral("Hello"), target)).text, QStringLiteral("<Hello>"));
        QCOMPARE(m_fake->lastRequest().query("sl"), QStringLiteral("auto"));
        QCOMPARE(m_fake->lastRequest().query("tl"), tl);
    }

    void engineForSettings_data()
    {
        QTest::addColumn<TranslationType>("type");
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("appKey");
        QTest::addColumn<QString>("engine");
        QTest::newRow("none") << TranslationType::none << "id" << "key" << "";
        QTest::newRow("google") << TranslationType::google << "" << "" << "google";
        QTest::newRow("baidu with id and key") << TranslationType::baidu << "id" << "key" << "baidu";
        // A key of one blank counts as missing, just as the empty id in the next row does; both
        // must yield a null engine.
        QTest::newRow("baidu without a key") << TranslationType::baidu << "id" << " " << "";
        QTest::newRow("baidu without an id") << TranslationType::baidu << "" << "key" << "";
    }

    void engineForSettings()
    {
        QFETCH(TranslationType, type);
        QFETCH(QString, appId);
        QFETCH(QString, appKey);
        QFETCH(QString, engine);
        CustomApiSettings settings;
        settings.translationType = type;
        settings.translationAppId = appId;
        settings.translationAppKey = appKey;
        const auto made = translationEngineFor(settings);
        // A null pointer maps to the empty name, a Baidu engine to baidu and whatever else to
        // google, so a further engine type would need a branch of its own here.
        QCOMPARE(QString(!made                                                     ? ""
                         : dynamic_cast<BaiduTranslationEngine*>(made.get()) ? "baidu"
                                                                             : "google"),
                 engine);
    }

    // The engines go where the settings say.
    void endpointsAreSettings()
    {
        m_fake->route("GET", "/g", googleAnswer);
        CustomApiSettings settings;
        settings.translationType = TranslationType::google;
        settings.googleTranslateUrl = m_fake->url("/g").toString();
        const auto engine = translationEngineFor(settings, &m_http);
        QCOMPARE(runTask(engine->translate("abc", TargetLanguage::zhCn)).text, QStringLiteral("<abc>"));
        QCOMPARE(m_fake->requestCount("/g"), 1);
    }

    void translateLrcWithCache()
    {
        m_fake->route("GET", "/api/trans/vip/translate", baiduAnswer);
        // Three lines share the text chorus, at 3, 1 and 5 seconds, and two lines share the time
        // of 2 seconds. The result comes back sorted by time, with each translation under its line
        // and under the same time stamp. The pair at 2 seconds counts as already translated and
        // stays as it is.
        const QString lyric = QStringLiteral("[ti:Song]\n[00:03.000]chorus\n[00:01.000]chorus\n[00:02.000]verse\n"
                                             "[00:02.000]已有翻译\n[00:05.000]chorus");
        auto cache = std::make_shared<TranslationCache>();
        QList<int> progress;
        const QString out = runTask(translateLrc(lyric, TargetLanguage::zhCn, baidu(), cache,
                                                 [&](int done, int) { progress.append(done); })).text;
        QCOMPARE(out, QStringLiteral("[ti:Song]\n[00:01.000]chorus\n[00:01.000]<chorus>\n[00:02.000]verse\n[00:02.000]已有翻译\n"
                                     "[00:03.000]chorus\n[00:03.000]<chorus>\n[00:05.000]chorus\n[00:05.000]<chorus>"));
        // the chorus is sent once; the line with its translation not at all
        QCOMPARE(m_fake->requestCount(), 1);
        // The callback runs once, with 1: progress counts distinct texts to translate, not the
        // three chorus lines.
        QCOMPARE(progress, QList<int>{1});
        // a later run reads the cache
        runTask(translateLrc(lyric, TargetLanguage::zhCn, baidu(), cache));
        // baidu() built another engine for this run, so it is the shared cache that keeps the
        // count at 1.
        QCOMPARE(m_fake->requestCount(), 1);
    }

    // A failed request gives no translation and is not cached, so a later run tries again.
    void failedRequestsAreNotCached_data()
    {
        QTest::addColumn<FakeReply>("failure");
        QTest::addColumn<QString>("logged");
        // The failure arrives as an HTTP status, as a JSON error body or as a well-formed reply
        // with no result, and the same log text is expected for all three.
        QTest::newRow("an HTTP error") << FakeReply::withStatus(500) << "百度翻译请求异常：";
        QTest::newRow("an error object") << FakeReply::json(R"({"error_code":"54001","error_msg":"Invalid Sign"})")
                                         << "百度翻译请求异常：";
        QTest::newRow("an empty result list") << FakeReply::json(R"({"from":"en","to":"zh","trans_result":[]})")
                                              << "百度翻译请求异常：";
    }

    void failedRequestsAreNotCached()
    {
        QFETCH(FakeReply, failure);
        QFETCH(QString, logged);
        // The queued reply answers the first request, the one for "one", and the route answers
        // what comes after. So the first run leaves "one" untranslated and still translates "two":
        // a failure does not stop the remaining lines.
        m_fake->enqueue(failure);
        m_fake->route("GET", "/api/trans/vip/translate", baiduAnswer);
        auto cache = std::make_shared<TranslationCache>();
        LogCapture log;
        const QString lyric = QStringLiteral("[00:01.000]one\n[00:02.000]two");
        QCOMPARE(runTask(translateLrc(lyric, TargetLanguage::zhCn, baidu(), cache)).text,
                 QStringLiteral("[00:01.000]one\n[00:02.000]two\n[00:02.000]<two>"));
        QVERIFY2(log.contains(logged, true), qPrintable(log.dump()));
        QVERIFY(!cache->contains("one"));
        QVERIFY(!log.dump().contains("app-key-123"));
        QCOMPARE(runTask(translateLrc(lyric, TargetLanguage::zhCn, baidu(), cache)).text,
                 QStringLiteral("[00:01.000]one\n[00:01.000]<one>\n[00:02.000]two\n[00:02.000]<two>"));
        // Two requests in the first run plus one in the second: "one" is asked again, while "two"
        // comes from the cache.
        QCOMPARE(m_fake->requestCount(), 3);
    }

    void pairing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("paired");
        // Each timed line becomes two with the same time stamp, and the part that stood first
        // stays first. The blank between the languages is dropped, while the blanks inside "Hello
        // my friend" do not split it.
        QTest::newRow("English first, Chinese after a blank")
            << "[00:01.000]Hello my friend 你好我的朋友\n[00:02.000]Good night 晚安\n[00:03.000]See you 再见"
            << "[00:01.000]Hello my friend\n[00:01.000]你好我的朋友\n[00:02.000]Good night\n[00:02.000]晚安\n"
               "[00:03.000]See you\n[00:03.000]再见";
        QTest::newRow("Chinese first keeps Chinese as the main line")
            << "[00:01.000]你好 Hello\n[00:02.000]晚安 Good night"
            << "[00:01.000]你好\n[00:01.000]Hello\n[00:02.000]晚安\n[00:02.000]Good night";
        // The text inside the brackets becomes the second line, and the x after the closing
        // bracket is dropped.
        QTest::newRow("brackets") << "[00:01.000]word【词】x" << "[00:01.000]word\n[00:01.000]词";
        QTest::newRow("Chinese without blanks cannot be split") << "[00:01.000]你好\n[00:02.000]晚安"
                                                                << "[00:01.000]你好\n[00:02.000]晚安";
        QTest::newRow("no timed line") << "plain" << "plain";
    }

    void pairing()
    {
        QFETCH(QString, text);
        QFETCH(QString, paired);
        QCOMPARE(pairTranslatedLyrics(text), paired);
    }
};

QTEST_GUILESS_MAIN(TestLyricTranslation)
#include "tst_lyric_translation.moc"
