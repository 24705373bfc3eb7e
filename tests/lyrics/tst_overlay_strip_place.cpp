#include "lyrics/desktop_lyric/overlay_strip_place.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace velorin;

Q_DECLARE_METATYPE(std::optional<QPoint>)

class TestOverlayStripPlace : public QObject {
    Q_OBJECT

private slots:
    // What a kept file gives back: a place this wrote, or nothing for anything else found there.
    void aKeptPlaceIsReadBack_data()
    {
        QTest::addColumn<QByteArray>("file");   // "-": no file
        QTest::addColumn<std::optional<QPoint>>("place");
        QTest::newRow("none kept") << QByteArray("-") << std::optional<QPoint>();
        QTest::newRow("a place") << QByteArray(R"({"x":120,"y":-40})") << std::optional(QPoint(120, -40));
        QTest::newRow("not JSON") << QByteArray("x=1") << std::optional<QPoint>();
        QTest::newRow("an array") << QByteArray("[1,2]") << std::optional<QPoint>();
        QTest::newRow("a text for a number") << QByteArray(R"({"x":"1","y":2})") << std::optional<QPoint>();
        QTest::newRow("one number missing") << QByteArray(R"({"x":1})") << std::optional<QPoint>();
        QTest::newRow("beyond any screen") << QByteArray(R"({"x":1e300,"y":0})") << std::optional<QPoint>();
        QTest::newRow("too large to be ours") << QByteArray("{\"x\":1,\"y\":2,\"pad\":\"" + QByteArray(8000, 'p') + "\"}")
                                              << std::optional<QPoint>();
    }
    void aKeptPlaceIsReadBack()
    {
        QFETCH(QByteArray, file);
        QFETCH(std::optional<QPoint>, place);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("strip.json"));
        if (file != "-") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        QCOMPARE(OverlayStripPlace(path).load(), place);
    }

    // Saved, it is read back by the next overlay, in a file only the user can read, whatever
    // the umask of the process; cleared, the strip goes back to where the settings put it.
    void savedForTheNextOverlayAndCleared()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("profile/strip.json"));
        const mode_t before = ::umask(0);
        OverlayStripPlace(path).save(QPoint(300, 420));
        ::umask(before);
        QCOMPARE(OverlayStripPlace(path).load(), std::optional(QPoint(300, 420)));
        QCOMPARE(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        OverlayStripPlace(path).save(QPoint(10, 20));
        QCOMPARE(OverlayStripPlace(path).load(), std::optional(QPoint(10, 20)));
        OverlayStripPlace(path).clear();
        QCOMPARE(OverlayStripPlace(path).load(), std::optional<QPoint>());
        // without a file to keep it in, nothing is kept and nothing breaks
        OverlayStripPlace({}).save(QPoint(1, 2));
        QCOMPARE(OverlayStripPlace({}).load(), std::optional<QPoint>());
    }
};

QTEST_GUILESS_MAIN(TestOverlayStripPlace)
#include "tst_overlay_strip_place.moc"
