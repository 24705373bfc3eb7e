/*
 * Checks how the song cache folder is trimmed and listed, using files whose length and age are set
 * by hand. Before each test, init makes a temporary app folder with the cache directory in it, and
 * makeFile fills it. The trimming tasks run to their end through runTask before the folder is
 * looked at. Age decides which files go, so the expectations rest on the ages passed to makeFile.
 */
#include "cache/audio_cache.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QtTest>

using namespace velorin;

namespace {

// A file of `size` bytes (sparse: only its length is set) whose modification time is `age`
// seconds before now.
void makeFile(const QString& path, qint64 size, int ageSeconds)
{
    QFile f(path);
    // A failed QVERIFY returns from this helper alone; the calling test goes on but is already
    // marked as failed.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(size));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

} // namespace

class TestAudioCache : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempAppFolder> m_app;
    QString m_dir;

    QString at(const QString& name) const { return QDir(m_dir).filePath(name); }

private slots:
    void init()
    {
        m_app = std::make_unique<test::TempAppFolder>();
        m_dir = audioCacheFolder();
        // Checked before a directory is made or a file trimmed: if the path were outside the
        // temporary folder, init would fail and the test would not run.
        QVERIFY(m_dir.startsWith(m_app->temp()));
        QVERIFY(m_dir.endsWith("vl_caches/songs"));
        QVERIFY(QDir().mkpath(m_dir));
    }
    void cleanup() { m_app.reset(); }

    void limitTrimsOldestFirstUntilAThirdIsFreed_data()
    {
        QTest::addColumn<qint64>("lastFileSize");
        QTest::addColumn<QStringList>("survivors");
        const qint64 quarter = qint64(1) << 28; // four quarters make the 1 GB limit exactly
        QTest::newRow("exactly the limit is trimmed") << quarter << QStringList{"c.mp3", "d.mp3"};
        QTest::newRow("one byte under is left alone") << quarter - 1 << QStringList{"a.mp3", "b.mp3", "c.mp3", "d.mp3"};
    }
    void limitTrimsOldestFirstUntilAThirdIsFreed()
    {
        QFETCH(qint64, lastFileSize);
        QFETCH(QStringList, survivors);
        const qint64 quarter = qint64(1) << 28;
        QDir().mkpath(at("nested"));
        makeFile(at("b.mp3"), quarter, 300);
        makeFile(at("nested/a.mp3"), quarter, 400); // oldest, one level down
        makeFile(at("c.mp3"), quarter, 200);
        makeFile(at("d.mp3"), lastFileSize, 100);
        const qint64 freed = test::runTask(enforceAudioCacheLimit(1));
        QStringList left;
        for (const QString& n : {"nested/a.mp3", "b.mp3", "c.mp3", "d.mp3"}) {
            // The nested file is listed by its bare name, so it compares with "a.mp3" in the rows.
            if (QFile::exists(at(n)))
                left << QFileInfo(n).fileName();
        }
        QCOMPARE(left, survivors);
        // A third of 1 GB is about 341 MB and a quarter is 256 MB, so a.mp3 alone is not enough
        // and b.mp3 goes too, which makes 512 MB.
        QCOMPARE(freed, survivors.size() == 4 ? 0 : 2 * quarter); // one quarter is short of a third
    }

    void missingFolderIsNotAnError()
    {
        // Removes the folder init made; the limit task then has to report zero bytes freed, and
        // the rolling trim just has to finish.
        QDir(m_dir).removeRecursively();
        QCOMPARE(test::runTask(enforceAudioCacheLimit(0)), qint64(0));
        test::runTask(trimSongCache());
    }

    void rollingTrimKeepsFiveSongs_data()
    {
        QTest::addColumn<int>("songs");
        QTest::newRow("six songs") << 6;
        QTest::newRow("five songs") << 5;
    }
    void rollingTrimKeepsFiveSongs()
    {
        QFETCH(int, songs);
        // Song 0 is the oldest by its newest file even though its marker is fresher than its
        // audio; every other song is newer.
        makeFile(at("s0.mp3"), 10, 1000);
        makeFile(at("s0.mp3.caching"), 0, 900);
        makeFile(at("s0.mp3.temp"), 5, 950);
        // Ages run 790, 780 and so on, so even s1 is newer than the freshest file of song 0, at
        // 900 seconds.
        for (int i = 1; i < songs; ++i)
            makeFile(at(QStringLiteral("s%1.flac").arg(i)), 10, 800 - i * 10);
        test::runTask(trimSongCache());
        const bool trimmed = songs > 5;
        // The audio, marker and temp file count as one song and have to go or stay together.
        QCOMPARE(QFile::exists(at("s0.mp3")), !trimmed);
        QCOMPARE(QFile::exists(at("s0.mp3.caching")), !trimmed);
        QCOMPARE(QFile::exists(at("s0.mp3.temp")), !trimmed);
        for (int i = 1; i < songs; ++i)
            QVERIFY(QFile::exists(at(QStringLiteral("s%1.flac").arg(i))));
    }

    void listingShowsOnlyPlayableFiles()
    {
        // The other files each have a reason to be left out: no content, a suffix that is not
        // audio, or, for cut.mp3, a .caching marker beside it.
        makeFile(at("good.flac"), 100, 10);
        makeFile(at("empty.mp3"), 0, 10);
        makeFile(at("x.mime"), 10, 10);
        makeFile(at("y.part"), 10, 10);
        makeFile(at("cut.mp3"), 100, 10);
        makeFile(at("cut.mp3.caching"), 0, 10);
        makeFile(at("next.mp3.temp"), 100, 10);
        const auto files = listCachedSongFiles();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().songId, QStringLiteral("good"));
        QCOMPARE(files.first().suffix, QStringLiteral("flac"));
        QCOMPARE(files.first().size, qint64(100));
    }
};

QTEST_GUILESS_MAIN(TestAudioCache)
#include "tst_audio_cache.moc"
