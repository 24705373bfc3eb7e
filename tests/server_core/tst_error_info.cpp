/*
 * Pins the table that links the numeric error types to their names, default codes and messages,
 * and the way an error record and its exception expose them. The table test goes from a number to
 * the enum value and looks up the three texts. The other tests build a record or throw an
 * exception and check which code and text come out.
 */
#include "server/errors/ms_error_info.h"

#include <QtTest>

using namespace velorin;

class TestErrorInfo : public QObject {
    Q_OBJECT
private slots:
    void codeTable_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // The codes can't be computed from the index: row 1 has a bare "SU" and row 4 has the
        // prefix "CT". A new type therefore needs its own row.
        QTest::newRow("0") << 0 << "responseParseError" << "CU_0001" << "Response parse error";
        QTest::newRow("1") << 1 << "serverError" << "SU" << "Server error";
        QTest::newRow("2") << 2 << "invalidUsernameOrPassword" << "CU_0002" << "Invalid username or password";
        QTest::newRow("3") << 3 << "unknown" << "SU_0001" << "Unknown error";
        QTest::newRow("4") << 4 << "missingParameter" << "CT_0003" << "Missing parameter";
        QTest::newRow("5") << 5 << "clientVersionTooLow" << "CU_0004" << "Client version too low";
        QTest::newRow("6") << 6 << "serverVersionTooLow" << "SU_0002" << "Server version too low";
        QTest::newRow("7") << 7 << "unsupportedAuthenticationMethod" << "CU_0005" << "Unsupported authentication method";
        QTest::newRow("8") << 8 << "insufficientPermissions" << "CU_0006" << "Insufficient permissions";
        QTest::newRow("9") << 9 << "trialExpired" << "SU_0003" << "Trial expired";
        QTest::newRow("10") << 10 << "pleaseSelectPlexServer" << "CU_0007" << "Please select the Plex server to connect";
        QTest::newRow("11") << 11 << "notFound" << "SU_0004" << "Not found";
        QTest::newRow("12") << 12 << "twoFactorRequired" << "CU_0008" << "Two-factor authentication required";
    }

    void codeTable()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, message);
        // Casting the number fixes the enum's order too. Inserting a value in the middle would
        // shift the later ones and fail their rows.
        const auto type = static_cast<MSExceptionType>(index);
        QCOMPARE(msExceptionTypeName(type), name);
        QCOMPARE(msExceptionDefaultCode(type), code);
        QCOMPARE(msExceptionMessage(type), message);
        // Without a code the record takes the type's default code.
        QCOMPARE(MSErrorInfo(type).code, code);
    }

    void givenCodeWinsAndTextForm()
    {
        // The default for serverError is "SU", so getting SU_70 back shows that a given code is
        // kept as it is.
        const MSErrorInfo info(MSExceptionType::serverError, QStringLiteral("SU_70"));
        QCOMPARE(info.code, QStringLiteral("SU_70"));
        QCOMPARE(info.toString(), QStringLiteral("MSErrorInfo{type: MSExceptionType.serverError, code: SU_70}"));
        // The default code is filled in on construction, so the text form shows SU_0004 though
        // none was passed. The message isn't part of this text.
        QCOMPARE(MSErrorInfo(MSExceptionType::notFound).toString(),
                 QStringLiteral("MSErrorInfo{type: MSExceptionType.notFound, code: SU_0004}"));
    }

    void exceptionCarriesInfo()
    {
        try {
            throw MSException(MSExceptionType::pleaseSelectPlexServer);
        } catch (const std::exception& error) {
            // Catching the base class proves that generic handlers see this exception. The pointer
            // form of dynamic_cast gives null on a mismatch, which QVERIFY can report.
            const auto* ms = dynamic_cast<const MSException*>(&error);
            QVERIFY(ms);
            QCOMPARE(ms->type(), MSExceptionType::pleaseSelectPlexServer);
            QCOMPARE(ms->info().code, QStringLiteral("CU_0007"));
            // what() carries the readable message, not the code.
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Please select the Plex server to connect"));
        }
    }
};

QTEST_GUILESS_MAIN(TestErrorInfo)
#include "tst_error_info.moc"
