/*
 * Installs a finished build into a temporary prefix and checks what a desktop and a shell would
 * meet there. The install happens once, before the other tests, and they all read the same prefix
 * without changing it. Some tests look at the installed files directly. Others start the installed
 * program or an outside validator through one helper, which turns each outcome into an exit code
 * and one text. The data functions supply paths relative to the prefix, made absolute only when
 * used.
 */
#include <QDir>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// File names of the launcher entry, the icons and the metainfo are all built from this id, and the
// launcher's Icon key must equal it.
const QString kAppId = QStringLiteral("org.velorin.Velorin");

// An exitCode of -1 covers a program that did not start, ran out of time or crashed, so comparing
// with 0 is enough for callers. For the first two, out holds an explanation in place of output.
struct Run {
    int exitCode = -1;
    QString out;
};

// Blocks until the program ends, for at most two minutes. It never fails a test itself: callers
// check the result and show its text.
Run run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    // Error output joins standard output, so a validator's complaint on either stream reaches the
    // failure message, and a stray warning counts as output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return {-1, QStringLiteral("%1 did not start: %2").arg(program, process.errorString())};
    if (!process.waitForFinished(120000)) {
        process.kill();
        // kill() only asks for the end; waiting lets the process go before QProcess is destroyed
        // at the return.
        process.waitForFinished(5000);
        return {-1, QStringLiteral("%1 did not finish").arg(program)};
    }
    Run result;
    // exitCode() means nothing after a crash, which could otherwise pass for a 0.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAll());
    return result;
}

// Installs the build into a fresh prefix once, as a packager or `cmake --install` would.
class DesktopIntegrationTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the test functions if it fails, so they can rely on a
    // complete install. The environment must name the build directory.
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        const QString build = qEnvironmentVariable("VELORIN_BUILD_DIR");
        QVERIFY2(!build.isEmpty(), "VELORIN_BUILD_DIR is not set");
        const Run install = run(QStringLiteral("cmake"), {QStringLiteral("--install"), build, QStringLiteral("--prefix"), m_prefix.path()});
        QVERIFY2(install.exitCode == 0, qPrintable(install.out));
    }

    void filesLandInTheirXdgPlaces_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << QStringLiteral("bin/velorin");
        QTest::newRow("lyric overlay") << QStringLiteral("bin/velorin-lyric-overlay");
        QTest::newRow("launcher entry") << QStringLiteral("share/applications/%1.desktop").arg(kAppId);
        QTest::newRow("icon") << QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(kAppId);
        QTest::newRow("catalogue entry") << QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kAppId);
    }

    void filesLandInTheirXdgPlaces()
    {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo::exists(installed(path)), qPrintable(path));
    }

    // Launchers, docks and trays that draw no SVG look the icon up at one of these sizes.
    void iconThemeHoldsEachFixedSize_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
            QTest::addRow("%dx%d", size, size) << size;
    }

    void iconThemeHoldsEachFixedSize()
    {
        QFETCH(int, size);
        const QString path = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId));
        QImageReader icon(path);
        // A missing or unreadable file gives an empty format and fails here, before any pixel is
        // looked at.
        QCOMPARE(icon.format(), QByteArray("png"));
        const QImage picture = icon.read();
        QVERIFY2(!picture.isNull(), qPrintable(path + QStringLiteral(": ") + icon.errorString()));
        QCOMPARE(picture.size(), QSize(size, size));
        // drawn, with see-through corners
        QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);
        QVERIFY(picture.pixelColor(size / 2, size / 2).alpha() == 255);
    }

    // Follows the entry as a launcher would: the first word of Exec must be an executable in the
    // installed bin directory, and the scalable icon must render.
    void launcherEntryPointsAtWhatWasInstalled()
    {
        QFile file(installed(QStringLiteral("share/applications/%1.desktop").arg(kAppId)));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QHash<QString, QString> entry;
        // Group headers hold no equals sign and drop out. Groups are not kept apart, so a key
        // repeated further down replaces the earlier value.
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                entry.insert(line.left(equals), line.mid(equals + 1));
        }
        QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("Velorin"));
        QCOMPARE(entry.value(QStringLiteral("Icon")), kAppId);
        // Arguments after the first space are cut off: "velorin %U" would give "velorin".
        const QString exec = entry.value(QStringLiteral("Exec")).section(QLatin1Char(' '), 0, 0);
        QVERIFY2(QFileInfo(installed(QStringLiteral("bin/") + exec)).isExecutable(), qPrintable(exec));
        const QStringList categories = entry.value(QStringLiteral("Categories")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const char* category : {"AudioVideo", "Audio", "Player"})
            QVERIFY2(categories.contains(QLatin1String(category)), category);

        QImageReader icon(installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(kAppId)));
        icon.setScaledSize(QSize(64, 64));
        QVERIFY2(!icon.read().isNull(), qPrintable(icon.errorString()));
    }

    // The file to check must stay the last argument of each row, because the test replaces that
    // one with its installed path.
    void validatorsAcceptTheFiles_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("desktop-file-validate") << QStringLiteral("desktop-file-validate")
                                               << QStringList{QStringLiteral("share/applications/%1.desktop").arg(kAppId)};
        QTest::newRow("appstreamcli") << QStringLiteral("appstreamcli")
                                      << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                     QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kAppId)};
    }

    void validatorsAcceptTheFiles()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        arguments.last() = installed(arguments.last());
        const Run check = run(tool, arguments);
        QVERIFY2(check.exitCode == 0, qPrintable(tool + QStringLiteral(": ") + check.out));
        // desktop-file-validate reports problems on its output even when it exits 0.
        if (tool == QLatin1String("desktop-file-validate"))
            QVERIFY2(check.out.trimmed().isEmpty(), qPrintable(check.out));
    }

    void versionAndHelpPrintAndExit_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");
        // The caret ties the match to the very start of the merged output, so a warning printed
        // ahead of the version fails the row.
        QTest::newRow("--version") << QStringLiteral("--version") << QStringLiteral("^Velorin \\d+\\.\\d+\\.\\d+\n$");
        QTest::newRow("-v") << QStringLiteral("-v") << QStringLiteral("^Velorin \\d+\\.\\d+\\.\\d+\n$");
        QTest::newRow("--help") << QStringLiteral("--help") << QStringLiteral("^Usage: velorin .*--version");
        QTest::newRow("-h") << QStringLiteral("-h") << QStringLiteral("^Usage: velorin .*--help");
    }

    // Works without a display or a profile: nothing but the answer happens.
    void versionAndHelpPrintAndExit()
    {
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // An inherited platform choice such as "offscreen" would let a GUI start without a display
        // and hide that the program tried to.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        const Run answer = run(installed(QStringLiteral("bin/velorin")), {argument}, env);
        QCOMPARE(answer.exitCode, 0);
        // Help text spans lines, and the dot has to cross them to get from the usage line to the
        // option.
        const QRegularExpression pattern(expected, QRegularExpression::DotMatchesEverythingOption);
        QVERIFY2(pattern.match(answer.out).hasMatch(), qPrintable(answer.out));
        // Hidden entries count too, since profile directories often begin with a dot.
        QVERIFY2(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty(),
                 "the profile was touched");
    }

private:
    QString installed(const QString& path) const { return QDir(m_prefix.path()).filePath(path); }

    QTemporaryDir m_prefix;
};

} // namespace

// The guiless main creates a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(DesktopIntegrationTest)
#include "tst_desktop_integration.moc"
