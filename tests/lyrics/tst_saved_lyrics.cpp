/*
 * Saves lyrics for a song through the local song store and reads the row back to see what changed.
 * Each test first sets up its own DatabaseFixture, then runs the store's tasks one after another
 * with runTask, so a save has ended before the row is read.
 */
#include "database/local_song_store.h"
#include "lyrics/saved_lyrics.h"
#include "support/database_fixture.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

Q_DECLARE_METATYPE(std::optional<qint64>)

class TestSavedLyrics : public QObject {
    Q_OBJECT
private slots:
    // "Apply Lyrics Offset" stores the shifted text and drops the stored offset; without it the
    // offset stays. Other columns of the row are kept.
    void saveKeepsOrClearsTheOffset_data()
    {
        QTest::addColumn<bool>("apply");
        QTest::addColumn<std::optional<qint64>>("offset");
        QTest::newRow("offset applied to the text") << true << std::optional<qint64>();
        QTest::newRow("offset kept") << false << std::optional<qint64>(500);
    }

    void saveKeepsOrClearsTheOffset()
    {
        QFETCH(bool, apply);
        QFETCH(std::optional<qint64>, offset);
        DatabaseFixture db;
        LocalSongRow row;
        row.id = QStringLiteral("k1");
        // Both cases start from a stored offset of 500, so an empty result can only come from the
        // save.
        row.lyricOffset = 500;
        row.cachedFilePath = QStringLiteral("k1.mp3");
        runTask(saveLocalSong(row));
        QVERIFY(runTask(saveLyricsToLocalSong({QStringLiteral("k1"), apply, QStringLiteral("[00:00.500]x")})));
        const std::optional<LocalSongRow> saved = runTask(localSongById(QStringLiteral("k1")));
        // The text is expected exactly as passed in, whichever way the flag is set: the caller
        // hands over text already shifted, and the flag decides only about the stored offset.
        QCOMPARE(saved->savedLyrics, std::optional<QString>(QStringLiteral("[00:00.500]x")));
        QCOMPARE(saved->lyricOffset, offset);
        QCOMPARE(saved->cachedFilePath, std::optional<QString>(QStringLiteral("k1.mp3")));
    }

    // An id without a row gets one made for it, while an empty id makes the save return false.
    void newRowAndNoSong()
    {
        DatabaseFixture db;
        QVERIFY(runTask(saveLyricsToLocalSong({QStringLiteral("new"), false, QStringLiteral("t")})));
        QCOMPARE(runTask(localSongById(QStringLiteral("new")))->savedLyrics, std::optional<QString>(QStringLiteral("t")));
        QVERIFY(!runTask(saveLyricsToLocalSong({QString(), false, QStringLiteral("t")})));
    }
};

QTEST_GUILESS_MAIN(TestSavedLyrics)
#include "tst_saved_lyrics.moc"
