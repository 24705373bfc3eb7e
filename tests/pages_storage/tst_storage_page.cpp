// The storage page: the two shares rounded up and the rest never below 0, the three cards with
// their sizes, a measurement on opening and after each cleaning (the playing song's cache files
// and files a proxy writer holds stay), and the chart that moves to new figures in 150 ms.
#include "app/theme/app_theme.h"
#include "cache/cache_writer.h"
#include "cache/file_names.h"
#include "cache/storage_usage.h"
#include "model/app_localizations.h"
#include "pages/storage/storage_page_controller.h"
#include "player/play_queue.h"
#include "player/player_service.h"
#include "player/queue_control.h"
#include "pages_server_setup/page_shots.h"
#include "support/answer_gate.h"
#include "support/stepped_animation_clock.h"
#include "support/file_of_size.h"
#include "support/page_under_test.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QPointer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// The player's queue with one song current, as the player holds it once a song plays.
class OneSongQueue : public QueueControl {
public:
    explicit OneSongQueue(const QString& songId)
    {
        QueueItem item;
        item.id = songId;
        m_queue = PlayQueue({item}, 0, QStringLiteral("all_music"), PlayMode::all, {});
    }
    const PlayQueue* queue() const override { return &m_queue; }
    QCoro::Task<bool> skipToNext() override { co_return false; }

private:
    PlayQueue m_queue;
};

struct Storage {
    StorageUsage usage{3ll * 1024 * 1024 * 1024 / 2, 120 * 1024 * 1024, 40 * 1024 * 1024};
    QList<QPair<QStringList, QString>> cleanings;
    int measured = 0;
    // Each measurement finds the audio cache empty and n MiB of metadata, n its count.
    AnswerGate measurement;
    QStringList loading;
    std::unique_ptr<StoragePageController> controller;

    // With `holdMeasurements` each measurement waits until `measurement` opens.
    explicit Storage(bool holdMeasurements = false)
    {
        measurement.holding = holdMeasurements;
        StoragePageEnvironment env;
        env.currentUsage = [this] { return usage; };
        env.computeUsage = [this]() -> QCoro::Task<> {
            ++measured;
            const int n = measured;
            co_await measurement.pass();
            usage.songs = 0;
            usage.metadata = n * 1024 * 1024;
        };
        env.cleanFolders = [this](QStringList names, QString spared) -> QCoro::Task<> {
            cleanings.append({names, spared});
            co_return;
        };
        env.playingSongId = [] { return QStringLiteral("0_S1_0_playing"); };
        env.showLoading = [this](const QString& text) { loading << text; };
        env.hideLoading = [this] { loading << QStringLiteral("-"); };
        controller = std::make_unique<StoragePageController>(env);
    }
};

} // namespace

class TestStoragePage : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qml"))); }
    void cleanup() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void shares_data()
    {
        QTest::addColumn<qint64>("songs");
        QTest::addColumn<qint64>("metadata");
        QTest::addColumn<qint64>("other");
        QTest::addColumn<int>("songsShare");
        QTest::addColumn<int>("metadataShare");
        QTest::addColumn<int>("otherShare");
        QTest::newRow("nothing") << 0LL << 0LL << 0LL << 0 << 0 << 100;
        // both rounded up: the rest is less than its true share
        QTest::newRow("thirds") << 1LL << 1LL << 1LL << 34 << 34 << 32;
        QTest::newRow("tenths rounded up") << 504LL << 304LL << 192LL << 51 << 31 << 18;
        QTest::newRow("whole shares stay") << 500LL << 250LL << 250LL << 50 << 25 << 25;
        QTest::newRow("tiny parts show") << 1LL << 1LL << 998LL << 1 << 1 << 98;
        // rounding the first two up would leave -1 for the rest: it stays at 0
        QTest::newRow("a small rest") << 986LL << 11LL << 3LL << 99 << 2 << 0;
        QTest::newRow("only songs") << 5LL << 0LL << 0LL << 100 << 0 << 0;
    }
    void shares()
    {
        QFETCH(qint64, songs);
        QFETCH(qint64, metadata);
        QFETCH(qint64, other);
        QFETCH(int, songsShare);
        QFETCH(int, metadataShare);
        QFETCH(int, otherShare);
        const StorageShares s = storageSharesOf(StorageUsage{songs, metadata, other});
        QCOMPARE(s.songs, songsShare);
        QCOMPARE(s.metadata, metadataShare);
        QCOMPARE(s.other, otherShare);
    }

    // The real measurement and cleaning on a temporary tree.
    void measuresAndCleansFolders()
    {
        QTemporaryDir root;
        const QString temp = QDir(root.path()).filePath(QStringLiteral("temp"));
        const QString support = QDir(root.path()).filePath(QStringLiteral("support"));
        writeFileOfSize(temp + QStringLiteral("/vl_caches/songs/a.mp3"), 1000);
        writeFileOfSize(temp + QStringLiteral("/vl_caches/songs/sub/b.mp3"), 500);
        writeFileOfSize(temp + QStringLiteral("/vl_caches/songs/playing.mp3"), 300);
        writeFileOfSize(temp + QStringLiteral("/vl_caches/songs/held.mp3"), 200);
        writeFileOfSize(temp + QStringLiteral("/vl_caches/assets/c.jpg"), 70);
        writeFileOfSize(temp + QStringLiteral("/elsewhere.bin"), 9999);
        writeFileOfSize(support + QStringLiteral("/velorin.db"), 40);
        writeFileOfSize(support + QStringLiteral("/songs/Downloaded.mp3"), 5000);
        const StorageUsage usage = runTask(measureStorageUsage(temp, support, support + QStringLiteral("/songs")));
        QCOMPARE(usage.songs, 2000);
        QCOMPARE(usage.metadata, 70);
        QCOMPARE(usage.other, 40);

        auto writer = CacheWriter::tryOpen(temp + QStringLiteral("/vl_caches/songs/held.mp3.w"));
        const QString held = temp + QStringLiteral("/vl_caches/songs/held.mp3.w");
        QVERIFY(writer);
        QCOMPARE(runTask(cleanCacheFolders(temp, {QStringLiteral("songs")}, QStringLiteral("playing"))), 3);
        QVERIFY(QFile::exists(temp + QStringLiteral("/vl_caches/songs/playing.mp3")));
        QVERIFY(QFile::exists(held));
        QVERIFY(!QFile::exists(temp + QStringLiteral("/vl_caches/songs/a.mp3")));
        QVERIFY(QFile::exists(temp + QStringLiteral("/vl_caches/assets/c.jpg")));
        // a missing folder ends the cleaning there
        QCOMPARE(runTask(cleanCacheFolders(temp, {QStringLiteral("gone"), QStringLiteral("assets")})), 0);
        QVERIFY(QFile::exists(temp + QStringLiteral("/vl_caches/assets/c.jpg")));
        QCOMPARE(runTask(cleanCacheFolders(temp, {QStringLiteral("assets")})), 1);
        writer.reset();
    }

    // The page's own cleaning, as the program makes it, while a song plays: that song's cache
    // files stay (its finished file, a second format of it, its marker and its pre-cache file);
    // every other file of the audio cache goes.
    void cleaningSparesThePlayingSongsCacheFiles()
    {
        TempAppFolder app;
        const QString songId = QStringLiteral("0_S1_0_a.b");   // a "." in an id is encoded in file names
        const QString songs = QDir(app.temp()).filePath(QStringLiteral("vl_caches/songs"));
        const QString playing = QDir(songs).filePath(cacheFileName(songId, QStringLiteral("flac"), QStringLiteral("mp3")));
        const QString transcoded = QDir(songs).filePath(cacheFileName(songId, QStringLiteral("mp3"), QStringLiteral("mp3")));
        const QStringList kept{playing, transcoded, playing + QStringLiteral(".caching"), transcoded + QStringLiteral(".temp")};
        const QStringList others{QDir(songs).filePath(cacheFileName(QStringLiteral("0_S1_0_a"), QStringLiteral("flac"), QStringLiteral("mp3"))),
                                 QDir(songs).filePath(cacheFileName(QStringLiteral("0_S1_0_other"), QStringLiteral("mp3"), QStringLiteral("mp3")))};
        for (const QString& path : kept + others)
            writeFileOfSize(path, 100);
        PlayerService::instance().setQueueController(std::make_unique<OneSongQueue>(songId));

        StoragePageController page;
        runTask(page.cleanAudioCache());
        PlayerService::instance().setQueueController(nullptr);
        for (const QString& path : kept)
            QVERIFY2(QFile::exists(path), qPrintable(path));
        for (const QString& path : others)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        QCOMPARE(page.usage().songs, 400);
    }

    void thePage()
    {
        Storage s(true);
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("StorageSettingsPage"), s.controller.get()));
        QCOMPARE(view.get(QStringLiteral("pageTitle"))->property("text").toString(), QStringLiteral("Storage Management"));
        // opening measures; the figures the program has show meanwhile
        QCOMPARE(s.measured, 1);
        QCOMPARE(view.get(QStringLiteral("storageSize_audio"))->property("text").toString(), QStringLiteral("1.50 GB"));
        QVERIFY(!view.get(QStringLiteral("storageClean_other"))->isVisible());
        s.measurement.holding = false;
        s.measurement.open();
        const auto sizeShown = [&view](const char* card) {
            return view.get(QStringLiteral("storageSize_") + QLatin1String(card))->property("text").toString();
        };
        QVERIFY(waitUntil([&] { return sizeShown("audio") == "0 B" && sizeShown("metadata") == "1.00 MB"; }));
        // each cleaning measures again and shows what it finds
        view.click(view.get(QStringLiteral("storageClean_audio")));
        QVERIFY(waitUntil([&] { return sizeShown("metadata") == "2.00 MB"; }));
        QCOMPARE(s.measured, 2);
        QCOMPARE(s.cleanings.size(), 1);
        QCOMPARE(s.cleanings.first().first, QStringList{"songs"});
        QCOMPARE(s.cleanings.first().second, QStringLiteral("0_S1_0_playing"));
        QCOMPARE(s.loading, (QStringList{"Cleaning", "-"}));
        view.click(view.get(QStringLiteral("storageClean_metadata")));
        QVERIFY(waitUntil([&] { return sizeShown("metadata") == "3.00 MB"; }));
        QCOMPARE(s.cleanings.size(), 2);
        QCOMPARE(s.cleanings.last().first, QStringList{"assets"});
        QVERIFY(s.cleanings.last().second.isEmpty());
        // a touch on the ring marks its section; outside the ring, none
        QQuickItem* chart = view.get(QStringLiteral("storageChart"));
        const QRectF box = QmlTestView::sceneRect(chart);
        // the orange audio share holds most of the ring: a point on its right side
        view.clickAt(QPointF(box.left() + box.width() * 0.9, box.center().y()));
        QVERIFY(waitUntil([&] { return s.controller->touchedSection() >= 0; }));
        view.clickAt(box.center());
        QVERIFY(waitUntil([&] { return s.controller->touchedSection() == -1; }));
    }

    // "Clean" pressed with the keyboard keeps the focus once the new figures show.
    void aCleaningWithTheKeysKeepsTheFocus()
    {
        Storage s;
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("StorageSettingsPage"), s.controller.get()));
        const auto metadataShown = [&view] { return view.get(QStringLiteral("storageSize_metadata"))->property("text").toString(); };
        QVERIFY(waitUntil([&] { return metadataShown() == "1.00 MB"; }));
        QPointer<QQuickItem> button = view.get(QStringLiteral("storageClean_metadata"));
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.window(), Qt::Key_Space);
        QVERIFY(waitUntil([&] { return metadataShown() == "2.00 MB"; }));
        QCOMPARE(s.cleanings.size(), 1);
        QVERIFY2(button, "the card was built again");
        QCOMPARE(view.window()->activeFocusItem(), button.data());
    }

    // New figures and a touch move the ring in 150 ms, not at once.
    void theRingMovesToNewFiguresIn150Ms()
    {
        Storage s(true);
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("StorageSettingsPage"), s.controller.get()));
        QQuickItem* chart = view.get(QStringLiteral("storageChart"));
        const auto drawn = [chart](const char* name) { return chart->property(name).toReal(); };
        const int before = storageSharesOf(s.usage).songs;
        QCOMPARE(drawn("share0"), qreal(before));

        SteppedAnimationClock clock;
        s.measurement.holding = false;
        s.measurement.open();
        QVERIFY(waitUntil([&] { return s.controller->sections().at(0).toMap().value("value").toInt() == 0; }));
        QCOMPARE(drawn("share0"), qreal(before));
        clock.step(75);
        QVERIFY2(qAbs(drawn("share0") - before / 2.0) < 2, qPrintable(QString::number(drawn("share0"))));
        clock.step(75);
        QCOMPARE(drawn("share0"), 0.0);

        s.controller->setTouchedSection(1);
        QCOMPARE(drawn("lift1"), 0.0);
        clock.step(75);
        QVERIFY2(qAbs(drawn("lift1") - 0.5) < 0.05, qPrintable(QString::number(drawn("lift1"))));
        clock.step(75);
        QCOMPARE(drawn("lift1"), 1.0);
    }

    void renderPages_data() { PageShots::addRows(); }
    void renderPages()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        setAppLocale(QLocale(QString::fromLatin1(PageShots::rowLocale())));
        const PageShots shots;
        for (const QSize size : {QSize(1000, 600), QSize(1920, 1080), QSize(600, 900)}) {
            Storage s(true);   // the figures it opens with, the audio cache full
            QmlTestView view(size);
            QVERIFY(loadPageOver(view, QStringLiteral("StorageSettingsPage"), s.controller.get()));
            view.view().setColor(AppTheme::instance().background());
            QTest::qWait(300);
            QVERIFY(view.savePng(shots.path(size.width() < size.height() ? QStringLiteral("storage_portrait")
                                            : QStringLiteral("storage_%1").arg(size.width()))));
        }
    }
};

QTEST_MAIN(TestStoragePage)
#include "tst_storage_page.moc"
