// The about, feedback, developer and diagnostic pages: the update check against a local file
// host, developer mode by seven taps, the feedback mail, the log viewer's tail of the newest
// file and the request viewer's masked copy of a real request.
#include "app/links/open_link.h"
#include "app/maker/maker_addresses.h"
#include "app/models/update_model.h"
#include "app/shell/shell_context.h"
#include "app/update/update_check.h"
#include "model/app_localizations.h"
#include "pages/settings_about/about_controller.h"
#include "pages/settings_about/feedback_controller.h"
#include "pages/settings_about/log_viewer_controller.h"
#include "server/http/general_http_client.h"
#include "server/http/last_lyric_api_request.h"
#include "settings/global_settings.h"
#include "pages_server_setup/page_shots.h"
#include "settings_page_fixture.h"
#include "support/qml_test_view.h"
#include "support/fake_http_server.h"
#include "support/page_under_test.h"
#include "support/run_task.h"
#include "support/text_line_spacing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Writes the JSON by hand so that a test can vary just two things: the build number and whether
// updateAt is there. latestFile(121, false) stays valid JSON that closes right after enList, which
// the tests expect to count as no known version.
QByteArray latestFile(int build, bool withUpdateAt = true)
{
    QByteArray json = "{\"version\":\"1.3.0\",\"build\":" + QByteArray::number(build)
                      + ",\"list\":[\"修复\"],\"enList\":[\"Fixes\"]";
    if (withUpdateAt)
        json += ",\"updateAt\":\"2026-12-01\"";
    return json + "}";
}

// Numbers the lines from 1, so the last line carries the count itself and a test can work out
// which lines a tail must hold. The last line ends with a newline too. A failed QVERIFY returns
// from this helper only, not from the test that called it.
void writeLines(const QString& path, int count)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int i = 1; i <= count; ++i)
        file.write("line " + QByteArray::number(i) + "\n");
}

} // namespace

// The code under test reads process-wide state: the maker addresses, the URL opener and the update
// model of the shell. m_saved copies the addresses when the test object is built, before a test
// points them at a local host, and cleanup() puts that copy back.
class TestAboutPages : public QObject {
    Q_OBJECT

    MakerAddresses m_saved = makerAddresses();

private slots:
    // Qt Test runs this after each test and each data row, also when a QVERIFY left the test
    // early, so the tests need not restore these three themselves. Several openers capture a local
    // list by reference, and must be replaced once that list is gone.
    void cleanup()
    {
        makerAddresses() = m_saved;
        setUrlOpener({});
        ShellContext::instance().models().update().setLatestVersion(std::nullopt);
    }

    // The test builds its model with build "120", so 121 is newer and 120 is the same. The last
    // two rows are delivered like the others but rejected for their content: they leave no latest
    // version, and so no newer one either.
    void theUpdateCheckReadsTheLatestVersionFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("newer");
        QTest::newRow("newer build") << latestFile(121) << true << true;
        QTest::newRow("same build") << latestFile(120) << true << false;
        QTest::newRow("no updateAt") << latestFile(121, false) << false << false;
        QTest::newRow("not an object") << QByteArray("[1]") << false << false;
    }

    // Runs the whole path of a check: the address is pointed at a local host,
    // refreshLatestVersion() fetches the file through the general client, and the outcome is read
    // from the model.
    void theUpdateCheckReadsTheLatestVersionFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, known);
        QFETCH(bool, newer);
        FakeHttpServer host;
        host.route("GET", QStringLiteral("/velorin/latest_version.json"), FakeReply::json(file));
        makerAddresses().updateFile = host.url(QStringLiteral("/velorin/latest_version.json")).toString();
        UpdateModel model(QStringLiteral("120"));
        runTask(refreshLatestVersion(model, generalHttpClient()));
        // Shows that the host was really asked, so a row that expects no known version fails on
        // the file's content and not on a request that was never sent.
        QCOMPARE(host.requestCount(), 1);
        QCOMPARE(model.hasLatestVersion(), known);
        QCOMPARE(model.hasNewVersion(), newer);
    }

    // Only https (or this machine, for tests) is asked: nothing is fetched from a plain outside address.
    void aPlainHttpOutsideAddressIsNotAsked()
    {
        makerAddresses().updateFile = QStringLiteral("http://files.velorin.example/velorin/latest_version.json");
        QVERIFY(!runTask(fetchLatestVersion(generalHttpClient())).has_value());
        // Being this machine is not enough: with ftp even the loopback address is turned down.
        QVERIFY(!isTrustedDownloadUrl(QUrl(QStringLiteral("ftp://127.0.0.1/x"))));
        QVERIFY(isTrustedDownloadUrl(QUrl(QStringLiteral("https://files.velorin.example/x"))));
    }

    // Puts the version straight into the shell's model instead of running a check, because the
    // page opened through the fixture takes its update from there. The address behind the confirm
    // button is caught by the opener, so no browser starts.
    void theAboutPageShowsTheUpdateAndItsDialog()
    {
        SettingsPageFixture page;
        UpdateModel& update = ShellContext::instance().models().update();
        update.setLatestVersion(UpdateInfo{QStringLiteral("1.3.0"), 121, {QStringLiteral("修复")}, {QStringLiteral("Fixes")}});
        QVERIFY(page.open(QStringLiteral("AboutPage")));
        page.click(QStringLiteral("checkUpdatesTile"));
        QVERIFY(waitUntil([&] { return page.view.find(QStringLiteral("updateDialog"), true); }));
        QCOMPARE(page.textOf(QStringLiteral("confirmDialogTitle")), QStringLiteral("Latest version is 1.3.0(121)"));
        // Both lists are filled, and the fixture's default language is English, so the entry from
        // the second list has to appear, with a dash before it.
        QVERIFY(QmlTestView::visibleTexts(page.view.root()).contains(QStringLiteral("- Fixes")));
        QList<QUrl> opened;
        setUrlOpener([&](const QUrl& url) { opened << url; return true; });
        page.click(QStringLiteral("confirmButton"));
        // value(0) gives an empty URL when nothing was opened, so the comparison fails in the
        // normal way instead of reading past the list. Only the path is compared.
        QCOMPARE(opened.value(0).path(), QStringLiteral("/docs/versions/latest"));
    }

    // The tile says what the check found; a check that found nothing says so in both languages,
    // never that this is the latest version.
    void checkForUpdatesSaysWhatTheCheckFound_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("answer");   // "refused": nothing listens at the address
        QTest::addColumn<QString>("shown");
        QTest::newRow("newer build") << "en" << QString::fromLatin1(latestFile(121)) << "New version available";
        QTest::newRow("same build") << "en" << QString::fromLatin1(latestFile(120)) << "Already the latest version";
        QTest::newRow("same build, zh") << "zh" << QString::fromLatin1(latestFile(120)) << "已是最新版本";
        // "404" is, like "refused", a marker and no body: the test turns it into an answer with
        // that status.
        QTest::newRow("not found") << "en" << "404" << "Could not check for updates";
        QTest::newRow("not the file's shape") << "en" << "[1]" << "Could not check for updates";
        QTest::newRow("no updateAt") << "en" << QString::fromLatin1(latestFile(121, false)) << "Could not check for updates";
        QTest::newRow("refused") << "en" << "refused" << "Could not check for updates";
        QTest::newRow("refused, zh") << "zh" << "refused" << "无法检查更新";
    }
    void checkForUpdatesSaysWhatTheCheckFound()
    {
        // Set before the page is loaded, so a warning from loading its QML fails the test as well.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qml")));
        QFETCH(QString, locale);
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        // the page goes before its controller does
        UpdateModel update(QStringLiteral("120"));
        AboutController about(update, QStringLiteral("1.2.0"));
        SettingsPageFixture page(qPrintable(locale));
        const QString path = QStringLiteral("/velorin/latest_version.json");
        // Held in an optional so that the host can be shut down in the middle of the test, for the
        // "refused" rows.
        std::optional<FakeHttpServer> host(std::in_place);
        if (answer == QLatin1String("404"))
            host->route("GET", path, FakeReply::withStatus(404));
        else
            host->route("GET", path, FakeReply::json(answer.toUtf8()));
        // The address must be taken while the host is still up. When the host is reset after that,
        // the address stays well formed but nothing answers at its port.
        makerAddresses().updateFile = host->url(path).toString();
        if (answer == QLatin1String("refused"))
            host.reset();
        QVERIFY(loadPageOver(page.view, QStringLiteral("AboutPage"), &about));
        // The task is kept and not waited for yet, so that the tile can be read between question
        // and answer. runTask() below then brings the same check to its end.
        auto check = refreshLatestVersion(update, generalHttpClient());
        // while the answer is out
        QCOMPARE(page.textOf(QStringLiteral("checkUpdatesTileValue")),
                 locale == QLatin1String("zh") ? QStringLiteral("正在检查更新…") : QStringLiteral("Checking for updates…"));
        runTask(std::move(check));
        QVERIFY(!update.checking());
        QTRY_COMPARE(page.textOf(QStringLiteral("checkUpdatesTileValue")), shown);
        // Applies to the five rows that expect the "could not check" text; in the three others the
        // model holds a version, be it newer or the same.
        if (!update.hasLatestVersion()) {
            // nothing to show: the tile opens no dialog
            page.click(QStringLiteral("checkUpdatesTile"));
            // A dialog that stays away can't be waited for, so it is given some time to appear
            // before its absence is checked.
            QTest::qWait(200);
            QVERIFY(!page.view.find(QStringLiteral("updateDialog"), true));
        }
    }

    // The toast list has one entry per tap: the fourth tap leaves 7 - 4 = 3 to go, and the seventh
    // reports the mode as on. The empty entries for the first three taps only click; no toast is
    // compared for them.
    void theSeventhTapTurnsDeveloperModeOn()
    {
        SettingsPageFixture page;
        QVERIFY(page.open(QStringLiteral("AboutPage")));
        // The tile must be missing first, otherwise finding it after the taps would prove nothing.
        QVERIFY(!page.view.find(QStringLiteral("developerTile"), true));
        const QStringList expected{"", "", "", "Tap 3 more times to enter developer mode", "Tap 2 more times to enter developer mode",
                                   "Tap 1 more time to enter developer mode", "Already in developer mode"};
        for (const QString& toast : expected) {
            page.click(QStringLiteral("currentVersionTile"));
            if (!toast.isEmpty())
                QTRY_COMPARE(newestNotification(), toast);
        }
        QVERIFY(waitUntil([&] { return page.view.find(QStringLiteral("developerTile"), true); }));
        // Reads the setting back from the preference file. An empty optional does not equal one
        // that holds false, so the comparison below also fails if the taps stored nothing.
        page.restart();
        // on, but logging stays at the info level
        QCOMPARE(GlobalSettings::instance().other.debugMode, std::optional<bool>(false));
    }

    void theFeedbackMailNamesVersionBuildAndType_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("subject");
        QTest::newRow("en") << "en" << QStringLiteral("【Velorinv1.2.3+45】【Problem Feedback】");
        QTest::newRow("zh") << "zh" << QStringLiteral("【Velorinv1.2.3+45】【问题反馈】");
    }

    // Calls the controller directly, without a page; the fixture supplies the language that the
    // subject is worded in.
    void theFeedbackMailNamesVersionBuildAndType()
    {
        QFETCH(QString, locale);
        QFETCH(QString, subject);
        SettingsPageFixture page(qPrintable(locale));
        QList<QUrl> opened;
        setUrlOpener([&](const QUrl& url) { opened << url; return true; });
        FeedbackController feedback(QStringLiteral("1.2.3"), QStringLiteral("45"));
        feedback.sendFeedbackMail();
        // Without a chosen type the first send must not open a mail. The one address found after
        // the second send therefore comes from the send that follows selectType().
        QVERIFY(opened.isEmpty());
        feedback.selectType(0);
        feedback.sendFeedbackMail();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].scheme(), QStringLiteral("mailto"));
        // The subject is compared fully decoded, so brackets and Chinese text can be written
        // plainly in the rows. QUrlQuery does not read a plus sign as a space, which keeps
        // "1.2.3+45" whole.
        QCOMPARE(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
    }

    // Three sends without a type offer the latest log; choosing a type later keeps it.
    void threeSendsWithoutATypeOfferTheLatestLog()
    {
        SettingsPageFixture page;
        QVERIFY(page.open(QStringLiteral("FeedbackPage")));
        // The action is looked for before each click, that is after 0, 1 and 2 sends, so it may
        // appear only after the third.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!page.view.find(QStringLiteral("latestLogAction"), true));
            page.click(QStringLiteral("sendMailButton"));
            QTRY_COMPARE(newestNotification(), QStringLiteral("Please select feedback type"));
        }
        QVERIFY(waitUntil([&] { return page.view.find(QStringLiteral("latestLogAction"), true); }));
        setUrlOpener([](const QUrl&) { return true; });
        page.click(QStringLiteral("feedbackType_1"));
        QVERIFY(page.view.find(QStringLiteral("latestLogAction"), true));
    }

    // One escaped colon and one escaped hash are turned back, the first of each. In
    // "https%3A//a.example/b%3Ac" the first %3A becomes the colon of the scheme, while the second
    // belongs to the path and stays escaped. An address without escapes comes back unchanged.
    void openLinkTurnsOnlyTheFirstEscapesBack_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        QTest::newRow("plain") << "https://a.example/x" << "https://a.example/x";
        QTest::newRow("two colons") << "https%3A//a.example/b%3Ac" << "https://a.example/b%3Ac";
        QTest::newRow("hash") << "https://a.example/p%23top%23x" << "https://a.example/p#top%23x";
    }

    void openLinkTurnsOnlyTheFirstEscapesBack()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        QCOMPARE(linkAddress(address), opened);
    }

    void theLogViewerShowsTheLastThousandLinesOfTheNewestFile()
    {
        QTemporaryDir logs;
        // The file with the older date has only 10 lines, so picking it by mistake can't give
        // 1000. The newer date is also written last: name order and file time agree on which file
        // is newest.
        writeLines(QDir(logs.path()).filePath(QStringLiteral("velorin-2026-12-15.log")), 10);
        writeLines(QDir(logs.path()).filePath(QStringLiteral("velorin-2026-12-16.log")), 2500);
        const std::optional<QString> text = readLatestLog(logs.path(), 1000);
        QVERIFY(text);
        const QStringList lines = text->split(u'\n');
        QCOMPARE(lines.size(), 1000);
        QCOMPARE(lines.first(), QStringLiteral("line 1501"));
        QCOMPARE(lines.last(), QStringLiteral("line 2500"));
        // A folder that does not exist gives no value at all, which differs from an empty text.
        QVERIFY(!readLatestLog(QDir(logs.path()).filePath(QStringLiteral("none")), 1000));

        SettingsPageFixture page;
        // Loaded through the view and not with open(), because the page needs a controller whose
        // folder is the one written above.
        QVERIFY(page.view.load(QmlTestView::withAppLayers(
            QStringLiteral("LogViewerPage { anchors.fill: parent; controller: LogViewerController { folder: \"%1\" } }").arg(logs.path()))));
        QVERIFY(waitUntil([&] { return page.textOf(QStringLiteral("logText")).endsWith(QStringLiteral("line 2500")); }));
        QVERIFY(page.textOf(QStringLiteral("logText")).startsWith(QStringLiteral("line 1501\n")));
        // a line and a half apart, selectable
        QQuickItem* shown = page.view.get(QStringLiteral("logText"));
        QVERIFY2(qAbs(lineSpacingOf(shown) - 1.5) < 0.05, qPrintable(QString::number(lineSpacingOf(shown))));
        QVERIFY(shown->property("selectByMouse").toBool());
    }

    // A release of Up or Down jumps 100 pixels; at either end it goes 100 past it and the text
    // settles back, however often the key is pressed there.
    void theLogViewersArrowKeysSettleBackAtEitherEnd_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("fromTheEnd");
        QTest::addColumn<int>("presses");
        // The first two rows press towards the end they already stand at, so each press overshoots
        // and settles. The last two move away from their end and stay inside the text, where the
        // jumps add up.
        QTest::newRow("down at the end") << int(Qt::Key_Down) << true << 3;
        QTest::newRow("up at the top") << int(Qt::Key_Up) << false << 3;
        QTest::newRow("up from the end") << int(Qt::Key_Up) << true << 2;
        QTest::newRow("down from the top") << int(Qt::Key_Down) << false << 2;
    }
    void theLogViewersArrowKeysSettleBackAtEitherEnd()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qml")));
        QFETCH(int, key);
        QFETCH(bool, fromTheEnd);
        QFETCH(int, presses);
        QTemporaryDir logs;
        writeLines(QDir(logs.path()).filePath(QStringLiteral("velorin-2026-12-16.log")), 200);
        SettingsPageFixture page;
        QVERIFY(page.view.load(QmlTestView::withAppLayers(
            QStringLiteral("LogViewerPage { anchors.fill: parent; controller: LogViewerController { folder: \"%1\" } }").arg(logs.path()))));
        QQuickItem* scroll = page.view.get(QStringLiteral("logScroll"));
        const auto y = [&] { return scroll->property("contentY").toReal(); };
        // The largest contentY at rest: the height of the text less the part that is visible.
        const auto endOf = [&] { return scroll->property("contentHeight").toReal() - scroll->height(); };
        // The page opens scrolled to its end, which is waited for before anything is measured.
        // More than 1000 pixels of scroll range leave room for two jumps of 100 inside the text.
        // qFuzzyCompare is no use against zero, hence the 1 added to both sides.
        QVERIFY(waitUntil([&] { return endOf() > 1000 && qFuzzyCompare(1 + y(), 1 + endOf()); }));
        if (!fromTheEnd) {
            // Moved to the top only after the page has reached its end, so that its own first
            // scroll does not undo this.
            scroll->setProperty("contentY", 0);
            QVERIFY(waitUntil([&] { return qFuzzyIsNull(y()); }));
        }
        const qreal start = y();
        const qreal step = key == Qt::Key_Down ? 100 : -100;
        // True when the key points past the end where the text stands: Down from the end (true ==
        // true) or Up from the top (false == false). Up from the end gives false == true, so it
        // stays inside.
        const bool pastAnEnd = (key == Qt::Key_Down) == fromTheEnd;
        // at rest at the end again: the settling eases in, so "close to it" is still moving
        const auto atRest = [&] { return qFuzzyCompare(1 + y(), 1 + start); };
        for (int i = 0; i < presses; ++i) {
            const qreal before = y();
            QTest::keyPress(&page.view.view(), Qt::Key(key));
            QCOMPARE(y(), before);   // a press alone does nothing
            QTest::keyRelease(&page.view.view(), Qt::Key(key));
            // Read straight after the release, with no waiting, so the jump itself has to be
            // immediate; only the settling takes time.
            const qreal jumped = y();
            if (pastAnEnd) {
                // 100 past the end at most
                QVERIFY2(qAbs(jumped - (start + step)) < 0.5, qPrintable(QStringLiteral("press %1: %2").arg(i).arg(jumped)));
                // pressed again while it settles, from wherever the settling has got to: no further
                QTest::keyClick(&page.view.view(), Qt::Key(key));
                // Still measured from start and not from where the second press came. A jump that
                // simply added 100 to a half-settled position would land further out and fail
                // here.
                QVERIFY2(qAbs(y() - (start + step)) < 0.5, qPrintable(QStringLiteral("press %1 again: %2").arg(i).arg(y())));
                QVERIFY2(waitUntil(atRest), qPrintable(QStringLiteral("press %1: settled at %2").arg(i).arg(y())));
            } else {
                // Measured from the position before this press, since nothing pulls the text back
                // between presses inside it.
                QVERIFY2(qAbs(jumped - (before + step)) < 0.5, qPrintable(QStringLiteral("press %1: %2").arg(i).arg(jumped)));
            }
        }
        if (!pastAnEnd) {
            // inside the text nothing settles it anywhere else
            QTest::qWait(600);
            // For two presses of Up from the end this is start - 200. The wait before it gives a
            // wrongly started settling time to show.
            QVERIFY(qAbs(y() - (start + presses * step)) < 0.5);
        }
    }

    // Pictures of the log viewer for a person to look at, in both themes and languages, small
    // and large; only when VELORIN_PAGE_SHOTS names a folder.
    void logViewerPictures_data() { PageShots::addRows(); }
    void logViewerPictures()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        // This test uses a bare view without SettingsPageFixture, which would set the language, so
        // the row's language is set here and English is put back at the end.
        setAppLocale(QLocale(QString::fromLatin1(PageShots::rowLocale())));
        const PageShots shots;
        QTemporaryDir logs;
        QFile file(QDir(logs.path()).filePath(QStringLiteral("velorin-2026-12-16.log")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 200; ++i)
            file.write(QStringLiteral("[2026-12-16 10:%1:00.000] [info] 应用初始化完毕 line %2 of the log, a little longer than the window\n")
                           .arg(i % 60, 2, 10, QLatin1Char('0')).arg(i).toUtf8());
        // Closed before a page reads it, so that no lines are left in the write buffer.
        file.close();
        for (const QSize size : {QSize(1000, 600), QSize(1920, 1080)}) {
            QmlTestView view(size);
            QVERIFY(view.load(QmlTestView::withAppLayers(
                QStringLiteral("Rectangle { anchors.fill: parent; color: AppTheme.background }\n"
                               "LogViewerPage { anchors.fill: parent; controller: LogViewerController { folder: \"%1\" } }")
                    .arg(logs.path()))));
            // The text arrives after the page has loaded; a picture taken at once could show an
            // empty viewer.
            QVERIFY(waitUntil([&] { return !view.get(QStringLiteral("logText"))->property("text").toString().isEmpty(); }));
            QTest::qWait(300);
            // The width goes into the name, giving log_viewer_1000 and log_viewer_1920, so the
            // second size does not overwrite the first.
            QVERIFY(view.savePng(shots.path(QStringLiteral("log_viewer_%1").arg(size.width()))));
        }
        setAppLocale(QLocale(QStringLiteral("en")));
    }

    // Pictures of the About page after a check that found nothing, small and large; only when
    // VELORIN_PAGE_SHOTS names a folder.
    void aboutPictures_data() { PageShots::addRows(); }
    void aboutPictures()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        const PageShots shots;
        for (const QSize size : {QSize(1000, 600), QSize(1920, 1080)}) {
            // Model and controller are made anew for each size, with no latest version set. They
            // are declared before the page so that they outlive it, as locals are destroyed in
            // reverse order.
            UpdateModel update(QStringLiteral("120"));
            AboutController about(update, QStringLiteral("1.2.0"));
            SettingsPageFixture page(PageShots::rowLocale(), size);
            QVERIFY(loadPageOver(page.view, QStringLiteral("AboutPage"), &about));
            QTest::qWait(300);
            QVERIFY(page.view.savePng(shots.path(QStringLiteral("about_%1").arg(size.width()))));
        }
    }

    // A real request of the session through the program's client, its secrets cut on the page.
    void theRequestViewerShowsARealRequestMasked()
    {
        // The answer carries a secret of its own in Set-Cookie, beside the one sent in the
        // request, so the masking is tested in both directions.
        FakeHttpServer lyrics;
        lyrics.route("GET", QStringLiteral("/api/lyrics"),
                     FakeReply::json(R"({"lyric":"[00:01.00]la"})").withHeader("Set-Cookie", "session=abcdef123456"));
        const QString lyricUrl = lyrics.url(QStringLiteral("/api/lyrics")).toString();
        // The client keeps this function beyond the call, so the address is captured by value. It
        // is the same address that is requested below.
        initGeneralHttpClient([lyricUrl] { return lyricUrl; });
        // Cleared so that a request recorded earlier can't be the one the page shows.
        setLastLyricApiRequest(std::nullopt);
        HttpRequestOptions options;
        options.headers = {{"Authorization", "Bearer secret-token-9"}};
        // Sent before the page is opened, so that there is a request to show when it loads.
        runTask(generalHttpClient().get(QUrl(lyricUrl + QStringLiteral("?title=x")), options));

        SettingsPageFixture page;
        QVERIFY(page.open(QStringLiteral("HttpInfoPage")));
        // Only the start is compared, because the query "?title=x" follows the address.
        QVERIFY(page.textOf(QStringLiteral("httpInfo_url")).startsWith(lyricUrl));
        QCOMPARE(page.textOf(QStringLiteral("httpInfo_method")), QStringLiteral("GET"));
        // Four characters of a value are kept and an ellipsis follows: "Bearer secret-token-9"
        // becomes "Bear…" and "session=abcdef123456" becomes "sess…". The header names stay whole.
        QVERIFY(page.textOf(QStringLiteral("httpInfo_requestHeaders")).contains(QStringLiteral("Authorization: Bear\u2026")));
        QVERIFY(page.textOf(QStringLiteral("httpInfo_responseHeaders")).contains(QStringLiteral("Set-Cookie: sess\u2026")));
        QCOMPARE(page.textOf(QStringLiteral("httpInfo_status")), QStringLiteral("200"));
        // Gathers the visible text of the whole page, so a secret would also be found outside the
        // two header fields checked above.
        const QString everything = QmlTestView::visibleTexts(page.view.root()).join(u'\n');
        QVERIFY(!everything.contains(QStringLiteral("secret-token")));
        QVERIFY(!everything.contains(QStringLiteral("abcdef123456")));
        // The general client is shared by the process, so it is set up again without the address
        // of this test's host.
        initGeneralHttpClient({});
    }
};

QTEST_MAIN(TestAboutPages)
#include "tst_about_pages.moc"
