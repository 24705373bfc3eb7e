/*
 * Builds tagged audio files in a temporary folder and checks that readLyricsFromTags gives back
 * the embedded lyrics, whichever container holds them, and throws for a file that is not audio.
 * The data rows pair a format with the lyrics to embed.
 */
#include "audio_fixtures.h"
#include "cache/audio_tags.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;

class TestAudioTags : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void lyricsFromEachTagKind_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("lyrics");
        // Time stamps, a line break and Chinese text together show whether the reader trims,
        // splits or wrongly decodes the tag.
        const QString lrc = QStringLiteral("[00:01.00]第一行\n[00:02.50]second line");
        QTest::newRow("mp3 USLT") << "mp3" << lrc;
        QTest::newRow("flac LYRICS") << "flac" << lrc;
        QTest::newRow("ogg vorbis LYRICS") << "ogg" << lrc;
        QTest::newRow("opus LYRICS") << "opus" << lrc;
        QTest::newRow("mp4 ©lyr") << "m4a" << lrc;
        QTest::newRow("mp3 without lyrics") << "mp3" << QString();
        QTest::newRow("flac without lyrics") << "flac" << QString();
    }
    void lyricsFromEachTagKind()
    {
        QFETCH(QString, format);
        QFETCH(QString, lyrics);
        const QString path = test::makeTaggedAudio(m_dir.path(), format, lyrics);
        // An empty path means the fixture made no file, so the row is skipped, not failed.
        if (path.isEmpty())
            QSKIP("ffmpeg cannot write this format here");
        // QString counts null and empty as equal, so the rows without lyrics accept either.
        QCOMPARE(readLyricsFromTags(path), lyrics);
    }

    void notAudioThrows()
    {
        const QString path = m_dir.filePath("page.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html>404</html>");
        f.close();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, readLyricsFromTags(path));
    }
};

QTEST_GUILESS_MAIN(TestAudioTags)
#include "tst_audio_tags.moc"
