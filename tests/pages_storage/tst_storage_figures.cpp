// The storage page as the program builds it, over the process's measurement: opened before the
// first measurement has landed it never shows the folders as empty, it shows their sizes once
// they are known, and it follows every later measurement while it stays open. A process of its
// own, so nothing has been measured when the page first opens.
#include "base/formatters.h"
#include "cache/storage_usage.h"
#include "cache/storage_usage_monitor.h"
#include "support/file_of_size.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class TestStorageFigures : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qml"))); }

    void thePageShowsTheMeasuredSizesAndFollowsEachMeasurement()
    {
        TempAppFolder app;
        const QString caches = QDir(app.temp()).filePath(QStringLiteral("vl_caches"));
        writeFileOfSize(caches + QStringLiteral("/songs/a.mp3"), 3000);
        writeFileOfSize(caches + QStringLiteral("/assets/cover.jpg"), 1000);
        writeFileOfSize(app.support() + QStringLiteral("/velorin.db"), 500);
        // a download counts in no share
        writeFileOfSize(app.support() + QStringLiteral("/songs/Album/01 Song.flac"), 7000);

        QmlTestView view({1000, 600});
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral("StorageSettingsPage { anchors.fill: parent }"))));
        const auto sizeOf = [&view](const QString& key) {
            QQuickItem* size = view.get(QStringLiteral("storageSize_") + key);
            return size ? size->property("text").toString() : QString();
        };
        const auto otherShare = [&view] {
            QObject* page = view.get(QStringLiteral("storagePage"));
            const QVariantList sections = page ? page->property("storage").value<QObject*>()->property("sections").toList()
                                               : QVariantList();
            return sections.size() == 3 ? sections.at(2).toMap().value(QStringLiteral("value")).toInt() : -1;
        };
        // Before the figures are known the page says nothing of them: no "0 B", no whole ring of "Other".
        const QString zero = formatFileSize(0, 2);
        QVERIFY(sizeOf(QStringLiteral("audio")) != zero);
        QVERIFY(otherShare() != 100);

        StorageUsage expected = runTask(measureStorageUsage(app.temp(), app.support(),
                                                            QDir(app.support()).filePath(QStringLiteral("songs"))));
        QCOMPARE(expected.songs, 3000);
        QVERIFY(waitUntil([&] { return sizeOf(QStringLiteral("audio")) == expected.formatSongsSize(); }, 30000));
        QCOMPARE(sizeOf(QStringLiteral("metadata")), expected.formatMetadataSize());
        QCOMPARE(sizeOf(QStringLiteral("other")), expected.formatOtherSize());
        QCOMPARE(otherShare(), storageSharesOf(expected).other);

        // A measurement while the page is open (the 300 s schedule, the one after a download)
        // shows without leaving the page.
        writeFileOfSize(caches + QStringLiteral("/songs/b.mp3"), 5000);
        runTask(StorageUsageMonitor::instance().computeStorageUsage());
        expected.songs += 5000;
        QVERIFY(waitUntil([&] { return sizeOf(QStringLiteral("audio")) == expected.formatSongsSize(); }));
    }
};

QTEST_MAIN(TestStorageFigures)
#include "tst_storage_figures.moc"
