/*
 * Runs a LyricTranslator through a real GoogleTranslationEngine whose requests end at a local fake
 * HTTP server. The setup puts one two-line song into a fake queue and installs a route that
 * answers a query with the same words in « ». The first test awaits the translation, reads it back
 * from the LyricLines and then asks again to show that nothing is requested twice. The second
 * flips m_configured so that the engine hook returns null, and counts the toasts. Both tests share
 * the server, the queue and the toast list.
 */
#include "lyrics/translation/google_translation_engine.h"
#include "pages/now_playing/lyric_translator.h"
#include "player/player_fakes.h"
#include "player/player_service.h"
#include "server/http/http_client.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <QJsonArray>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// "Translate Lyrics" in the lyric view: the translation goes under each line, the view says it
// is translating meanwhile, and a song without a configured service gets the hint.
class TestLyricTranslator : public QObject {
    Q_OBJECT

    FakeHttpServer m_fake;
    HttpClient m_http;
    PlayerService m_service;
    // Not owned: initTestCase keeps this pointer from before the controller moves into m_service.
    FakeQueueControl* m_queue = nullptr;
    QStringList m_toasts;
    bool m_configured = true;

    LyricTranslator::Hooks hooks()
    {
        LyricTranslator::Hooks h;
        h.settings = [] { return CustomApiSettings{}; };
        h.showPlainToast = [this](const QString& text) { m_toasts << text; };
        // The lambda reads m_configured when it is called, so a test can take the service away
        // just by changing the flag.
        h.engineFor = [this](const CustomApiSettings&) -> std::shared_ptr<LyricTranslationEngine> {
            if (!m_configured)
                return nullptr;
            return std::make_shared<GoogleTranslationEngine>(m_fake.url("/translate_a/single"), &m_http);
        };
        return h;
    }

private slots:
    void initTestCase()
    {
        auto controller = std::make_unique<FakeQueueControl>();
        m_queue = controller.get();
        m_service.setQueueController(std::move(controller));
        QueueItem item = song("s1");
        item.lyric = QStringLiteral("[00:01.000]hello\n[00:02.000]night");
        m_queue->held = PlayQueue({item}, 0, QStringLiteral("q"), PlayMode::all, {});
        // The engine expects nested arrays: the reply's first element is a list of pieces, each
        // holding the translation and then its source. For q=hello the body is
        // [[["«hello»","hello"]]].
        m_fake.route("GET", "/translate_a/single", [](const RecordedRequest& r) {
            QJsonArray pieces;
            pieces.append(QJsonArray{"«" + r.query("q") + "»", r.query("q")});
            QJsonArray reply;
            reply.append(pieces);
            // The delay keeps the run waiting on the network, so translating() can still be seen
            // as true.
            return FakeReply::json(QJsonDocument(reply).toJson()).delayed(50);
        });
    }

    void translationUnderEachLine()
    {
        LyricLines lines;
        lines.setMainText(QStringLiteral("[00:01.000]hello\n[00:02.000]night"));
        LyricTranslator translator(m_service, hooks());
        translator.setLines(&lines);
        QSignalSpy state(&translator, &LyricTranslator::stateChanged);
        // A QCoro task starts at the call and runs to its first suspension, so the translating
        // state is already set before runTask waits for the end.
        QCoro::Task<> run = translator.run();
        QVERIFY(translator.translating());
        runTask(std::move(run));
        QVERIFY(!translator.translating());
        QVERIFY(translator.showing());
        QCOMPARE(lines.count(), 2);
        QCOMPARE(lines.lines().at(0).translation, QStringLiteral("«hello»"));
        QCOMPARE(lines.lines().at(1).translation, QStringLiteral("«night»"));
        QVERIFY(state.size() >= 2);
        // shown again from what was made, without new requests
        const int asked = m_fake.requestCount();
        // With the translations cleared, the next comparison passes only if translate() puts them
        // back, and it must do so before returning since nothing is awaited.
        lines.setTranslationText(QString());
        translator.translate();
        QCOMPARE(lines.lines().at(0).translation, QStringLiteral("«hello»"));
        QCOMPARE(m_fake.requestCount(), asked);
    }

    void noServiceConfigured()
    {
        m_configured = false;
        LyricTranslator translator(m_service, hooks());
        runTask(translator.run());
        // The list is shared with the test above, so the count of 1 also requires that a
        // successful translation shows no toast.
        QCOMPARE(m_toasts.size(), 1);
        QVERIFY(!translator.translating());
        m_configured = true;
    }
};

QTEST_GUILESS_MAIN(TestLyricTranslator)
#include "tst_lyric_translator.moc"
