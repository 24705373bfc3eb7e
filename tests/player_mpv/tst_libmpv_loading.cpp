/*
 * Checks that libmpv is loaded from the path in LIBMPV_LIBRARY_PATH, or by name when the variable
 * is unset, and that a bad path yields an error which the banner quotes. Each data row sets the
 * variable, loads, clears it and then starts an engine, so even a failed load has to leave a
 * usable function table. The expected library paths are asked of the dynamic loader at run time.
 */
#include "player/mpv/libmpv.h"
#include "player/mpv/mpv_engine.h"

#include <QTest>

#include <clocale>
#include <gnu/libc-version.h>

#include <dlfcn.h>

using namespace velorin;

namespace {
// The file a symbol was loaded from, so the test does not hard-code library folders.
QByteArray libraryOf(const void* symbol)
{
    Dl_info info{};
    return dladdr(symbol, &info) && info.dli_fname ? QByteArray(info.dli_fname) : QByteArray();
}

// The system's libmpv, found through the loader as the program finds it.
QByteArray systemLibmpv()
{
    // The upper 16 bits hold the API's major version, which is also the library's suffix: 2.x
    // gives libmpv.so.2.
    void* lib = dlopen(("libmpv.so." + QByteArray::number(MPV_CLIENT_API_VERSION >> 16)).constData(), RTLD_LAZY | RTLD_LOCAL);
    return lib ? libraryOf(dlsym(lib, "mpv_create")) : QByteArray();
}
} // namespace

class TestLibmpvLoading : public QObject {
    Q_OBJECT

private slots:
    // libmpv refuses to create a player under any other numeric locale.
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    void libraryPathIsHonoured_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unset: the system library by name") << QByteArray() << true << QString();
        QTest::newRow("the system library by path") << systemLibmpv() << true << QString();
        QTest::newRow("missing file") << QByteArray("/nonexistent/libmpv.so") << false << QStringLiteral("cannot load /nonexistent/libmpv.so");
        // A genuine shared library without mpv's symbols, so opening it works and the symbol
        // lookup is what fails.
        QTest::newRow("not libmpv") << libraryOf(reinterpret_cast<const void*>(&gnu_get_libc_version)) << false
                                    << QStringLiteral("lacks mpv_client_api_version");
    }

    void libraryPathIsHonoured()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, loads);
        QFETCH(QString, reason);
        if (path.isEmpty())
            qunsetenv("LIBMPV_LIBRARY_PATH");
        else
            qputenv("LIBMPV_LIBRARY_PATH", path);
        QString error;
        QCOMPARE(loadLibmpv(&error), loads);
        // Every string contains the empty one, so for the rows that load this check passes
        // whatever the error holds.
        QVERIFY2(error.contains(reason), qPrintable(error));
        if (!loads) {
            const QString banner = libmpvMissingBanner(error);
            QVERIFY(banner.contains(QStringLiteral("One or more required dependencies are missing")));
            QVERIFY(banner.contains(error));
        }
        qunsetenv("LIBMPV_LIBRARY_PATH");
        // Whatever happened, the table in use still drives a working player.
        MpvEngine engine({QStringLiteral("Velorin"), {{"ao", "null"}}});
        QCOMPARE(engine.propertyString("idle"), QStringLiteral("yes"));
    }
};

QTEST_GUILESS_MAIN(TestLibmpvLoading)
#include "tst_libmpv_loading.moc"
