/*
 * Checks that UpdateInfo::fromJson accepts a complete record and refuses one with a field missing
 * or of the wrong type, with reads_data supplying the rows and Qt Test running reads once for
 * each.
 */
#include "app/update_info.h"

#include <QJsonDocument>
#include <QtTest>

using namespace velorin;

class TestUpdateInfo : public QObject {
    Q_OBJECT
private slots:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::newRow("complete") << QByteArray(R"({"version":"1.2.0","build":42,"updateAt":"2024-01-01","list":["修复"],"enList":["Fixes"]})") << true;
        QTest::newRow("no updateAt") << QByteArray(R"({"version":"1.2.0","build":42,"list":[],"enList":[]})") << false;
        QTest::newRow("build as text") << QByteArray(R"({"version":"1.2.0","build":"42","updateAt":"x","list":[],"enList":[]})") << false;
        // 4.5 is a JSON number, so a check of the type alone would let this row through.
        QTest::newRow("fractional build") << QByteArray(R"({"version":"1.2.0","build":4.5,"updateAt":"x","list":[],"enList":[]})") << false;
        QTest::newRow("note not a text") << QByteArray(R"({"version":"1","build":1,"updateAt":"x","list":[1],"enList":[]})") << false;
        QTest::newRow("no enList") << QByteArray(R"({"version":"1","build":1,"updateAt":"x","list":[]})") << false;
    }
    void reads()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        const auto info = UpdateInfo::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(info.has_value(), readable);
        // The literals below belong to the row "complete"; another readable row would have to
        // carry the same version, build and enList.
        if (readable) {
            QCOMPARE(info->version, QStringLiteral("1.2.0"));
            QCOMPARE(info->build, 42);
            QCOMPARE(info->enList, QStringList{"Fixes"});
        }
    }
};

QTEST_GUILESS_MAIN(TestUpdateInfo)
#include "tst_update_info.moc"
