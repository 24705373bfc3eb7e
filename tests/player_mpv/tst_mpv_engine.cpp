/*
 * Runs a real libmpv engine with silent options against a short generated tone and a local HTTP
 * server, and checks what the engine reports back. The tests share only the temporary directory
 * and the tone in it, made once before the first test; each test builds its own engine, so no
 * playback state carries over. Where a file is opened, the usual path is to attach to the engine's
 * signals, call open(), then run the event loop until the expected signal or value arrives.
 */
#include "audio_files.h"

#include "player/mpv/libmpv.h"
#include "player/mpv/mpv_engine.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <clocale>
#include <stdexcept>

using namespace velorin;

// Qt Test calls the private slots in the order they are declared. A failed QVERIFY or QCOMPARE
// returns from the slot it stands in, so the lines after it may rely on what it checked.
class TestMpvEngine : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests; a failure here keeps them all from running.
    void initTestCase()
    {
        // libmpv refuses to create a handle unless LC_NUMERIC is "C", and QCoreApplication, built
        // before this runs, takes the locale from the environment on Unix.
        std::setlocale(LC_NUMERIC, "C");
        QString error;
        QVERIFY2(loadLibmpv(&error), qPrintable(error));
        QVERIFY(m_dir.isValid());
        m_wav = m_dir.filePath(QStringLiteral("tone.wav"));
        // The 1.5 seconds come back as the expected duration in playsWavToTheEndOnTheUiThread().
        QVERIFY(test::makeTone(m_wav, 1.5));
    }

    // Qt Test calls optionsReadBack() once for each row, so one wrong option fails under its own
    // name without hiding the others.
    void optionsReadBack_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("config") << QByteArray("config") << "no";
        QTest::newRow("load-scripts") << QByteArray("load-scripts") << "no";
        QTest::newRow("ytdl") << QByteArray("ytdl") << "no";
        QTest::newRow("input-default-bindings") << QByteArray("input-default-bindings") << "no";
        QTest::newRow("terminal") << QByteArray("terminal") << "no";
        QTest::newRow("title") << QByteArray("title") << "Velorin";
        QTest::newRow("vo") << QByteArray("vo") << "null";
        QTest::newRow("vid") << QByteArray("vid") << "no";
        QTest::newRow("osc") << QByteArray("osc") << "no";
        QTest::newRow("osd-level") << QByteArray("osd-level") << "0";
        QTest::newRow("audio-display") << QByteArray("audio-display") << "no";
        QTest::newRow("idle") << QByteArray("idle") << "yes";
        QTest::newRow("pause") << QByteArray("pause") << "yes";
        QTest::newRow("keep-open") << QByteArray("keep-open") << "yes";
        // Properties are compared as text, and libmpv prints a floating-point option with six
        // decimals, hence not "5".
        QTest::newRow("network-timeout") << QByteArray("network-timeout") << "5.000000";
        // 32 MiB: 32 * 1024 * 1024 = 33554432.
        QTest::newRow("demuxer-max-bytes") << QByteArray("demuxer-max-bytes") << "33554432";
        QTest::newRow("demuxer-max-back-bytes") << QByteArray("demuxer-max-back-bytes") << "33554432";
        // Set with the whitelist in [ ]: libmpv prints it unquoted, as one value that keeps its commas.
        QTest::newRow("demuxer-lavf-o") << QByteArray("demuxer-lavf-o")
                                        << "seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
                                           "protocol_whitelist=udp,rtp,tcp,tls,data,file,http,https,crypto";
        QTest::newRow("sub-visibility") << QByteArray("sub-visibility") << "no";
        QTest::newRow("secondary-sub-visibility") << QByteArray("secondary-sub-visibility") << "no";
        QTest::newRow("sub-ass") << QByteArray("sub-ass") << "no";
        QTest::newRow("ao from the test") << QByteArray("ao") << "null";
    }

    void optionsReadBack()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, expected);
        MpvEngine engine(test::silentEngineOptions());
        QCOMPARE(engine.propertyString(name.constData()), expected);
    }

    // libmpv's own scripts (statistics, console, automatic profiles) would each run a Lua
    // interpreter on a thread of its own, in every engine of the program: none runs.
    void runsNoScripts()
    {
        MpvEngine engine(test::silentEngineOptions());
        // Scripts start on their own threads, so a look straight after construction could come too
        // early to see them.
        QTest::qWait(300);
        QStringList scripts;
        // Linux lists each thread of the process as a directory here, with the thread's name in
        // its comm file.
        for (const QFileInfo& task : QDir(QStringLiteral("/proc/self/task")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile name(task.filePath() + QStringLiteral("/comm"));
            // A prefix match, since the kernel cuts thread names to 15 characters and comm ends
            // with a newline.
            if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("mpv/lua"))
                scripts << task.fileName();
        }
        QVERIFY2(scripts.isEmpty(), qPrintable(scripts.join(u' ')));
    }

    void playsWavToTheEndOnTheUiThread()
    {
        MpvEngine engine(test::silentEngineOptions());
        QThread* ui = QThread::currentThread();
        bool offThread = false;
        auto onUi = [&] { offThread |= QThread::currentThread() != ui; };
        QList<double> positions;
        QList<double> durations;
        QList<bool> playing;
        QList<bool> completed;
        // Connected before open(), so that no early change is missed.
        connect(&engine, &MpvEngine::positionChanged, this, [&](double s) { onUi(); positions << s; });
        connect(&engine, &MpvEngine::durationChanged, this, [&](double s) { onUi(); durations << s; });
        connect(&engine, &MpvEngine::playingChanged, this, [&](bool p) { onUi(); playing << p; });
        connect(&engine, &MpvEngine::completedChanged, this, [&](bool c) { onUi(); completed << c; });

        engine.open({QUrl::fromLocalFile(m_wav).toString(), {}, {}}, true);
        QVERIFY(test::waitUntil([&] { return completed.contains(true); }, 8000));
        QVERIFY(!offThread);
        QVERIFY(!positions.isEmpty());
        QVERIFY(!durations.isEmpty());
        // The last value counts, as the duration may be reported more than once. The tolerance
        // accepts anything between 1.45 and 1.55.
        QVERIFY(qAbs(durations.last() - 1.5) < 0.05);
        QVERIFY(playing.contains(true));
        QVERIFY(qAbs(engine.duration() - 1.5) < 0.05);
    }

    void opensPausedAndKeepsExtrasUntilStop()
    {
        MpvEngine engine(test::silentEngineOptions());
        QSignalSpy loaded(&engine, &MpvEngine::fileLoaded);
        // The item is made of URL, headers and extras; the final false opens it without starting
        // playback.
        engine.open({QUrl::fromLocalFile(m_wav).toString(), {}, {{QStringLiteral("audioInfo"), QStringLiteral("song-1")}}}, false);
        QVERIFY(loaded.wait(5000));
        QVERIFY(!engine.isPlaying());
        QCOMPARE(engine.playlistCount(), 1);
        QVERIFY(engine.firstItem());
        QCOMPARE(engine.firstItem()->extras.value(QStringLiteral("audioInfo")).toString(), QStringLiteral("song-1"));
        // Gives a wrongly running player 200 ms to move, so that a position of exactly 0.0 means
        // it is really paused.
        test::processEvents(200);
        QCOMPARE(engine.position(), 0.0);

        engine.stop();
        QCOMPARE(engine.playlistCount(), 0);
        QVERIFY(!engine.firstItem());
    }

    void httpItemSendsItsHeaders()
    {
        QFile file(m_wav);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray body = file.readAll();
        test::FakeHttpServer server;
        server.route("GET", QStringLiteral("/stream"), test::FakeReply::ok(body, "audio/wav"));

        MpvEngine engine(test::silentEngineOptions());
        QSignalSpy loaded(&engine, &MpvEngine::fileLoaded);
        // Both values hold commas, and libmpv takes header fields as a comma-separated list:
        // without escaping, "a,b,c" would break into three entries.
        const HttpHeaders headers = {{"Authorization", "MediaBrowser Client=\"Velorin\", Token=\"abc\""},
                                     {"X-Velorin-AudioId", "a,b,c"}};
        engine.open({server.url(QStringLiteral("/stream")).toString(), headers, {}}, false);
        QVERIFY(loaded.wait(5000));
        // At least one, as the player may ask for the same URL more than once; it also guards the
        // first() below.
        QVERIFY(server.requestCount(QStringLiteral("/stream")) >= 1);
        const test::RecordedRequest request = server.requests(QStringLiteral("/stream")).first();
        QCOMPARE(request.header("Authorization"), QByteArray("MediaBrowser Client=\"Velorin\", Token=\"abc\""));
        QCOMPARE(request.header("X-Velorin-AudioId"), QByteArray("a,b,c"));
        QVERIFY(!request.hasHeader("Client"));
    }

    // Opens two items on the same engine, because headers left set on the player would go out with
    // the second one too.
    void headersBelongToTheirItemOnly()
    {
        QFile file(m_wav);
        QVERIFY(file.open(QIODevice::ReadOnly));
        test::FakeHttpServer server;
        // Answers every path with the same audio; the lambda keeps its own copy of the bytes.
        server.setDefaultHandler([body = file.readAll()](const test::RecordedRequest&) { return test::FakeReply::ok(body, "audio/wav"); });

        MpvEngine engine(test::silentEngineOptions());
        QSignalSpy loaded(&engine, &MpvEngine::fileLoaded);
        engine.open({server.url(QStringLiteral("/one")).toString(), {{"X-Item", "one"}}, {}}, false);
        QVERIFY(loaded.wait(5000));
        engine.open({server.url(QStringLiteral("/two")).toString(), {}, {}}, false);
        // wait() needs a new emission, so the first item's signal can't satisfy it.
        QVERIFY(loaded.wait(5000));
        QVERIFY(server.requestCount(QStringLiteral("/two")) >= 1);
        for (const auto& request : server.requests(QStringLiteral("/two")))
            QVERIFY(!request.hasHeader("X-Item"));
    }

    void errorMessagesArriveAsErrorTexts()
    {
        // A port nothing listens on.
        quint16 port = 0;
        {
            // Lives only inside this block: the port number is kept while its listener goes away
            // before the engine connects.
            test::FakeHttpServer closed;
            port = closed.port();
        }
        MpvEngine engine(test::silentEngineOptions());
        QStringList errors;
        connect(&engine, &MpvEngine::errorText, this, [&](const QString& t) { errors << t; });
        engine.open({QStringLiteral("http://127.0.0.1:%1/song?u=me&t=secret").arg(port), {}, {}}, true);
        QVERIFY(test::waitUntil([&] { return !errors.isEmpty(); }, 8000));
        // One failed open can give several texts, and the reason may follow a prefix, so any text
        // with this ending will do.
        QVERIFY2(std::any_of(errors.cbegin(), errors.cend(), [](const QString& t) { return t.endsWith(QStringLiteral("Connection refused")); }),
                 qPrintable(errors.join(QLatin1Char('\n'))));
        // libmpv ends its log lines with a newline, which must not reach the listeners.
        for (const QString& t : errors)
            QVERIFY(!t.endsWith(QLatin1Char('\n')));
    }

    void deviceListIsParsed()
    {
        MpvEngine engine(test::silentEngineOptions());
        QSignalSpy devices(&engine, &MpvEngine::audioDevicesChanged);
        // Nothing is opened here: the list has to arrive from construction alone.
        QVERIFY(devices.wait(5000));
        const QList<AudioDevice> list = engine.audioDevices();
        QVERIFY(list.contains(AudioDevice{QStringLiteral("auto"), QStringLiteral("Autoselect device")}));
        // Polled, since the current device may become known later than the list.
        QVERIFY(test::waitUntil([&] { return engine.audioDevice().name == QStringLiteral("auto"); }));
        QCOMPARE(engine.audioDevice().description, QStringLiteral("Autoselect device"));
    }

    void volumeAndRate()
    {
        MpvEngine engine(test::silentEngineOptions());
        engine.setVolume(42);
        // Read back with no event loop in between, so the getter must reflect the new value at
        // once.
        QCOMPARE(engine.volume(), 42.0);
        engine.setRate(1.5);
        QCOMPARE(engine.rate(), 1.5);
        // Zero is the boundary itself, -1.0 lies below it; both must be refused.
        for (double bad : {0.0, -1.0}) {
            try {
                // Must throw: otherwise QFAIL ends the test, and it isn't caught below because it
                // returns instead of throwing.
                engine.setRate(bad);
                QFAIL("a rate of 0 or less was accepted");
            } catch (const std::invalid_argument& e) {
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Must be greater than 0.0"));
            }
        }
        // A refused rate leaves the earlier one in force.
        QCOMPARE(engine.rate(), 1.5);
    }

private:
    // Deletes the directory, and the tone with it, when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_wav;
};

// Creates a QCoreApplication, which supplies the event loop the waits need without requiring a
// display. The moc output is included because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMpvEngine)
#include "tst_mpv_engine.moc"
