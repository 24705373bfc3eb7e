/*
 * Fixes the rules for turning names, suffixes and song ids into file names that stay inside one
 * folder. Cleaning a display name loses characters, while cacheFileName must keep the id
 * recoverable, because songIdOfCacheFile reads it back from the name. The last test covers joining
 * a name to a folder, where an empty result means refusal.
 */
#include "cache/file_names.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;

class TestFileNames : public QObject {
    Q_OBJECT
private slots:
    void cleansOneComponent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two artists") << "A/B - Song" << "A_B - Song";
        // Each slash becomes an underscore and the leading dots are dropped, so .._.._etc_passwd
        // ends as _.._etc_passwd.
        QTest::newRow("climbing") << "../../etc/passwd" << "_.._etc_passwd";
        QTest::newRow("leading dots") << "...hidden" << "hidden";
        // Nothing is left once the dots are gone, so a single underscore stands in for the empty
        // name.
        QTest::newRow("dot") << "." << "_";
        QTest::newRow("dot dot") << ".." << "_";
        QTest::newRow("empty") << "" << "_";
        // The length 6 is needed because the NUL would otherwise end the string after the first
        // letter.
        QTest::newRow("NUL and controls") << QString::fromUtf8("a\0b\nc\x7f", 6) << "a_b_c_";
        QTest::newRow("backslash") << "a\\b" << "a_b";
        QTest::newRow("unicode kept") << "周杰伦 - 晴天" << "周杰伦 - 晴天";
    }
    void cleansOneComponent()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(cleanFileNameComponent(name), expected);
    }

    void cutsTo255BytesOnCharacterBoundaries()
    {
        const QString cjk = QString(200, QChar(0x6b4c)); // 3 bytes each in UTF-8
        const QString cut = cleanFileNameComponent(cjk);
        QCOMPARE(cut.toUtf8().size(), 255);
        // 85 characters of 3 bytes fill the 255 bytes exactly.
        QCOMPARE(cut, QString(85, QChar(0x6b4c)));
        const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5").repeated(70); // 4 bytes each
        const QString e = cleanFileNameComponent(emoji);
        // 63 emoji take 252 bytes and a 64th would need 256. Each is a surrogate pair in UTF-16,
        // so a cut inside one would leave a high surrogate at the end.
        QCOMPARE(e.toUtf8().size(), 252);
        QVERIFY(!e.back().isHighSurrogate());
    }

    void suffixes_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "flac" << "mp3" << "flac";
        QTest::newRow("path in suffix") << "mp3/../../x" << "opus" << "opus";
        // Eleven letters are refused although each one is allowed.
        QTest::newRow("too long") << "abcdefghijk" << "aac" << "aac";
        QTest::newRow("empty") << "" << "mp3" << "mp3";
        // When suffix and fallback are both refused, mp3 is the last resort.
        QTest::newRow("bad fallback too") << "a.b" << "x y" << "mp3";
    }
    void suffixes()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        QCOMPARE(cleanAudioSuffix(suffix, fallback), expected);
    }

    void cacheNamesKeepTheIdRecoverable_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("row id") << "0_srv1_lib_abc123";
        // The %41 must come back as written and not as the letter A, so a percent sign in an id
        // needs escaping too.
        QTest::newRow("slashes and dots") << "2_srv/../x.y_%41";
        QTest::newRow("leading dot") << ".hidden";
        QTest::newRow("unicode") << "歌_1";
    }
    void cacheNamesKeepTheIdRecoverable()
    {
        QFETCH(QString, id);
        const QString name = cacheFileName(id, QStringLiteral("flac"), QStringLiteral("mp3"));
        QVERIFY(name.endsWith(".flac"));
        QVERIFY(!name.contains('/') && !name.startsWith('.'));
        // The only dot is the one before the suffix, so dots within the id must be written in
        // another way.
        QCOMPARE(name.count('.'), 1);
        QCOMPARE(songIdOfCacheFile(name), id);
        // A marker's name leads to the same id as the audio file it belongs to.
        QCOMPARE(songIdOfCacheFile(name + ".caching"), id);
    }

    void pathInFolderRefusesOtherParents()
    {
        QTemporaryDir dir;
        QCOMPARE(pathInFolder(dir.path(), "a.mp3"), QDir(dir.path()).filePath("a.mp3"));
        // The name has to be a direct child: parents, subfolders and the folder itself are all
        // refused.
        QVERIFY(pathInFolder(dir.path(), "../a.mp3").isEmpty());
        QVERIFY(pathInFolder(dir.path(), "sub/a.mp3").isEmpty());
        QVERIFY(pathInFolder(dir.path(), "..").isEmpty());
        QVERIFY(pathInFolder(dir.path(), ".").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_file_names.moc"
