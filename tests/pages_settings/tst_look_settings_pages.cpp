// The theme, lyric style, custom background and lyric settings pages: choices stored and back
// after a restart, the theme applied across the window at once, the background page opening on
// the stored picture, and the desktop lyric turned on from the lyric page.
#include "app/theme/app_theme.h"
#include "pages/settings_look/custom_background_controller.h"
#include "pages/settings_look/lyrics_settings_controller.h"
#include "settings/global_settings.h"
#include "pages_server_setup/page_shots.h"
#include "settings_page_fixture.h"
#include "support/page_under_test.h"
#include "support/run_task.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// Checks the look settings at two levels: whole pages clicked through in the fixture's window, and
// the background and lyric controllers called directly. Page tests change values, call restart and
// then compare GlobalSettings, while effects that must show at once are read from AppTheme or from
// the page's items before the restart. The background tests hand the controller a function that
// returns a path, which stands in for the file dialog, and give it a folder of their own for the
// copies.
class TestLookSettingsPages : public QObject {
    Q_OBJECT

private slots:
    // The theme is one object for the whole process, so a light mode chosen in one test would
    // still be on in the next.
    void cleanup() { AppTheme::instance().setThemeMode(AppTheme::Mode::dark); }

    void theThemeTypeAppliesAtOnceAndIsStored()
    {
        SettingsPageFixture page;
        QVERIFY(page.open(QStringLiteral("ThemeSettingsPage")));
        // the default theme offers the custom background, not the transparency
        QVERIFY(page.view.find(QStringLiteral("customBackgroundTile"), true));
        QVERIFY(!page.view.find(QStringLiteral("transparentWindowTile"), true));

        // Entry 1 is the light theme. The mode is compared right after the choice, with no Save
        // between, and the two optional tiles change places.
        page.choose(QStringLiteral("themeTypeTile"), 1);
        QCOMPARE(AppTheme::instance().themeMode(), AppTheme::Mode::light);
        QVERIFY(waitUntil([&] { return page.view.find(QStringLiteral("transparentWindowTile"), true); }));
        QVERIFY(!page.view.find(QStringLiteral("customBackgroundTile"), true));

        page.choose(QStringLiteral("primaryColorTile"), 5);
        QCOMPARE(AppTheme::instance().themeColor(), QColor::fromRgba(0xFF2196F3));
        // One click must end in false, so this switch starts out on.
        page.click(QStringLiteral("powerSaveTile"));
        page.choose(QStringLiteral("coverStyleTile"), 1);
        page.restart();
        const ThemeSettings& s = GlobalSettings::instance().theme;
        QCOMPARE(s.themeType, ThemeType::lightTheme);
        // The colour is kept as an opaque ARGB number in 64 bits: 0xFF2196F3 is 4280391411, too
        // large for a signed 32-bit integer.
        QCOMPARE(s.primaryColor, std::optional<qint64>(0xFF2196F3));
        QCOMPARE(s.powerSaveMode, false);
        QCOMPARE(s.albumCoverStyle, AlbumCoverStyle::square);

        // "Default" removes the colour from the record
        QVERIFY(page.open(QStringLiteral("ThemeSettingsPage")));
        page.choose(QStringLiteral("primaryColorTile"), 0);
        page.restart();
        QCOMPARE(GlobalSettings::instance().theme.primaryColor, std::nullopt);
    }

    void theLyricStyleIsStoredAndPreviewed()
    {
        SettingsPageFixture page;
        // Stored before the page opens, since the page has to meet a size that its menu does not
        // list.
        GlobalSettings::instance().theme.playingLyricTextSize = 18;
        QVERIFY(page.open(QStringLiteral("LyricStyleSettingsPage")));
        // a size outside the menu reads as "Default"
        QCOMPARE(page.textOf(QStringLiteral("lyricSizeTileValue")), QStringLiteral("Default"));
        // Entry 1 aligns the lyric left. The preview shows it as AlignLeft, and the record keeps
        // it as playingLyricCenter = false.
        page.choose(QStringLiteral("alignmentTile"), 1);
        QTRY_COMPARE(page.view.get(QStringLiteral("previewCurrentLine"))->property("horizontalAlignment").toInt(), int(Qt::AlignLeft));
        // Entry 4 of the size menu is stored as 32.
        page.choose(QStringLiteral("lyricSizeTile"), 4);
        page.choose(QStringLiteral("lyricColorTile"), 1);
        page.click(QStringLiteral("ignoreEmptyLineTile"));
        QTRY_COMPARE(newestNotification(), QStringLiteral("Operation successful"));
        page.restart();
        const ThemeSettings& s = GlobalSettings::instance().theme;
        QCOMPARE(s.playingLyricCenter, false);
        QCOMPARE(s.playingLyricTextSize, 32.0);
        QCOMPARE(s.playingLyricColor, std::optional<qint64>(0xFFF44336));
        QCOMPARE(s.ignoreEmptyLine, false);
    }

    // Save without an import keeps the stored picture and blur; an import copies as ".jpg".
    void theBackgroundPageOpensOnTheStoredValues()
    {
        SettingsPageFixture page;
        const QString stored = QDir(page.folder.root()).filePath(QStringLiteral("mine.jpg"));
        // PNG data under a .jpg name: the format argument wins over the suffix. The controller has
        // to hand this path back unchanged.
        QImage(4, 4, QImage::Format_RGB32).save(stored, "PNG");
        GlobalSettings::instance().theme.customBackground = stored;
        GlobalSettings::instance().theme.customBackgroundBlur = 30;

        // Takes its choice and blur from the settings, so both are written before it is built.
        CustomBackgroundController untouched;
        QCOMPARE(untouched.chosenPath(), std::optional<QString>(stored));
        QCOMPARE(untouched.blurText(), QStringLiteral("Blur Level: 30"));
        untouched.save();
        page.restart();
        QCOMPARE(GlobalSettings::instance().theme.customBackground, std::optional<QString>(stored));
        QCOMPARE(GlobalSettings::instance().theme.customBackgroundBlur, std::optional<double>(30));

        const QString png = QDir(page.folder.root()).filePath(QStringLiteral("picked.png"));
        QImage(4, 4, QImage::Format_RGB32).save(png, "PNG");
        const QString bg = QDir(page.folder.root()).filePath(QStringLiteral("bg"));
        // Captured by reference, so one controller first gets no path, which must fail and keep
        // the old choice, and then the PNG.
        QString answer;
        CustomBackgroundController importing([&] { return answer; }, bg);
        importing.importImage();
        QTRY_COMPARE(newestNotification(), QStringLiteral("Import Failed"));
        QCOMPARE(importing.chosenPath(), std::optional<QString>(stored));
        answer = png;
        importing.importImage();
        // The copy is made in the background, so the new choice is waited for and not read
        // straight after the call.
        QVERIFY(waitUntil([&] { return importing.chosenPath() != std::optional<QString>(stored); }));
        QVERIFY(importing.chosenPath()->endsWith(QStringLiteral(".jpg")));
        QVERIFY(importing.chosenPath()->startsWith(bg));
        // Reset is stored without a call to save: after the restart there is no picture.
        importing.reset();
        page.restart();
        QCOMPARE(GlobalSettings::instance().theme.customBackground, std::nullopt);
    }

    // Only a picture the window can show is taken, and its copy is the user's alone (0600)
    // whatever the source's mode; anything else is refused with why, leaves no copy and keeps
    // the page's choice, so Save stores the picture the window already shows.
    void aPictureTheWindowCannotShowIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        // An empty toast marks a row whose import must succeed; the test branches on it. A filled
        // one is the exact message expected.
        QTest::addColumn<QString>("toast");
        QTest::newRow("a picture") << "png" << "";
        QTest::newRow("a JPEG") << "jpeg" << "";
        QTest::newRow("not a picture") << "text" << "This file is not a picture that can be shown";
        QTest::newRow("a cut-off JPEG") << "cut jpeg" << "This file is not a picture that can be shown";
        // 20000 × 20000 is 400 million pixels, over both the side limit and the total.
        QTest::newRow("20000 x 20000 PNG") << "huge png"
                                           << "The picture is too large to show: at most 12000 × 12000 pixels, 48 million in all";
        // /dev/zero never ends, so an import that tried to read the whole file would not finish.
        QTest::newRow("a link to /dev/zero") << "zero" << "This file is not a picture that can be shown";
        // No branch below creates a file for this kind, so the chosen path leads nowhere.
        QTest::newRow("gone") << "missing" << "Import Failed";
    }
    void aPictureTheWindowCannotShowIsRefused()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qml")));
        QFETCH(QString, kind);
        QFETCH(QString, toast);
        std::unique_ptr<CustomBackgroundController> made;   // outlives the page over it
        SettingsPageFixture page;
        const QDir root(page.folder.root());
        const QString stored = root.filePath(QStringLiteral("shown.png"));
        QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(stored, "PNG"));
        GlobalSettings::instance().theme.customBackground = stored;
        // The name has no suffix, so it gives no hint of the file's type.
        QString picked = root.filePath(QStringLiteral("picked"));
        if (kind == QLatin1String("png") || kind == QLatin1String("jpeg")) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QVERIFY(picture.save(picked, kind == QLatin1String("png") ? "PNG" : "JPG"));
            // Qt keeps four bits each for owner, user, group and others. A source that everyone
            // can read and write would show up if the copy took over its mode.
            QVERIFY(QFile::setPermissions(picked, QFileDevice::Permissions(0x6666)));   // rw for all
        } else if (kind == QLatin1String("text")) {
            QFile file(picked);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture at all\n");
        } else if (kind == QLatin1String("cut jpeg")) {
            // Encoded in memory so that only the first half of the bytes reaches the file: it
            // starts as a JPEG but its picture data stops early.
            QImage picture(256, 256, QImage::Format_RGB32);
            picture.fill(Qt::darkRed);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "JPG"));
            QFile file(picked);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes.left(bytes.size() / 2));
        } else if (kind == QLatin1String("huge png")) {
            // One bit per pixel keeps this picture near 50 MB in memory; at 32 bits it would take
            // 1.6 GB.
            QImage picture(20000, 20000, QImage::Format_Mono);
            picture.fill(0);
            QVERIFY(picture.save(picked, "PNG"));
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), picked));
        }
        const QString bg = root.filePath(QStringLiteral("vl_caches/bg"));
        // Created after the page but held by a variable declared before it. Locals are destroyed
        // in reverse order, so the page goes first and never refers to a deleted controller.
        made = std::make_unique<CustomBackgroundController>([&] { return picked; }, bg);
        CustomBackgroundController& controller = *made;
        QVERIFY(loadPageOver(page.view, QStringLiteral("CustomBackgroundPage"), &controller));
        page.click(QStringLiteral("importButton"));
        if (toast.isEmpty()) {
            QVERIFY(waitUntil([&] { return controller.chosenPath() != std::optional<QString>(stored); }, 20000));
            const QString copy = *controller.chosenPath();
            QVERIFY(copy.startsWith(bg) && copy.endsWith(QStringLiteral(".jpg")));
            // For a file of the current user Qt reports the same rights as owner and as user, so
            // mode 0600 reads as four flags. A group or other bit would fail the comparison.
            QCOMPARE(QFile::permissions(copy) & QFileDevice::Permissions(0x7777),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
            // Equal sizes mean the bytes are carried over as they are: the PNG row also ends in
            // ".jpg" but is not encoded again.
            QCOMPARE(QFileInfo(copy).size(), QFileInfo(picked).size());
            QCOMPARE(controller.previewSource(), QUrl::fromLocalFile(copy));
        } else {
            // The toast is waited for first, because the choice and the folder say something about
            // the refusal only once it has happened. A folder that was never made also lists as
            // empty.
            QTRY_COMPARE_WITH_TIMEOUT(newestNotification(), toast, 20000);
            QCOMPARE(controller.chosenPath(), std::optional<QString>(stored));
            QCOMPARE(QDir(bg).entryList(QDir::Files), QStringList{});
        }
        page.click(QStringLiteral("saveBackgroundButton"));
        page.restart();
        // Checked before the next line reads the value; a failed QCOMPARE leaves the function.
        QCOMPARE(GlobalSettings::instance().theme.customBackground.has_value(), true);
        // One comparison serves both outcomes. After a refusal the stored path must be unchanged
        // (true == true); after a good import it must differ (false == false).
        QCOMPARE(*GlobalSettings::instance().theme.customBackground == stored, !toast.isEmpty());
    }

    // Pictures of the background page refusing a file, small and large; only when
    // VELORIN_PAGE_SHOTS names a folder.
    void refusedBackgroundPictures_data() { PageShots::addRows(); }
    void refusedBackgroundPictures()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        const PageShots shots;
        // Each size gets a fresh fixture and controller, and its width goes into the file name, as
        // in background_refused_1000.
        for (const QSize size : {QSize(1000, 600), QSize(1920, 1080)}) {
            std::unique_ptr<CustomBackgroundController> made;   // outlives the page over it
            SettingsPageFixture page(PageShots::rowLocale(), size);
            const QString picked = QDir(page.folder.root()).filePath(QStringLiteral("notes.txt"));
            QFile file(picked);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture\n");
            // Closed before the import so that the text is on disk when the controller reads it.
            file.close();
            made = std::make_unique<CustomBackgroundController>([&] { return picked; },
                                                                QDir(page.folder.root()).filePath(QStringLiteral("bg")));
            QVERIFY(loadPageOver(page.view, QStringLiteral("CustomBackgroundPage"), made.get()));
            page.click(QStringLiteral("importButton"));
            QVERIFY(waitUntil([&] { return !newestNotification().isEmpty(); }));
            // Keeps the event loop running for 400 ms after the message appears, so the window can
            // go on drawing before the picture is taken.
            QTest::qWait(400);
            QVERIFY(page.view.savePng(shots.path(QStringLiteral("background_refused_%1").arg(size.width()))));
        }
    }

    void theLyricPageTurnsTheDesktopLyricOnAndSavesASliderDragOnce()
    {
        SettingsPageFixture page;
        QVERIFY(page.open(QStringLiteral("LyricsSettingsPage")));
        QVERIFY(!page.view.find(QStringLiteral("desktopLyricSection"), true));
        page.click(QStringLiteral("desktopLyricTile"));
        QVERIFY(waitUntil([&] { return page.view.find(QStringLiteral("desktopLyricSection"), true); }));
        // This switch is stored as enableLockLyric.
        page.click(QStringLiteral("lyricsNotifyTile"));
        page.click(QStringLiteral("swatch_2"));
        page.restart();
        QCOMPARE(GlobalSettings::instance().player.enableDesktopLyric, true);
        QCOMPARE(GlobalSettings::instance().player.enableLockLyric, true);
        QCOMPARE(GlobalSettings::instance().player.desktopLyricTextColor, qint64(0xFF3897F1));

        // The cast gives the null pointer its type; the controller works here with no desktop
        // lyric object behind it.
        LyricsSettingsController lyric(static_cast<DesktopLyricSync*>(nullptr));
        // Moves only mark a save as pending, and the last one wins: 0.8 and then 0.3 leaves 0.3 in
        // the record.
        lyric.moveOpacity(0.8);
        lyric.moveOpacity(0.3);
        QVERIFY(lyric.savePending());
        // the stored value changes once, a second after the last move
        QVERIFY(waitUntil([&] { return !lyric.savePending(); }, 5000));
        page.restart();
        QCOMPARE(GlobalSettings::instance().player.desktopLyricOpacity, 0.3);

        LyricsSettingsController resetting(static_cast<DesktopLyricSync*>(nullptr));
        GlobalSettings::instance().player.desktopLyricOffset = 900;
        // The slider's range grows to hold an offset already stored: a limit of 600 becomes 900
        // when the record says 900.
        QCOMPARE(resetting.offsetMaximum(600), 900.0);
        // Puts the offset back to 20 but leaves enableLockLyric on, as it was set through the page
        // above.
        resetting.resetDesktopLyric();
        QCOMPARE(GlobalSettings::instance().player.desktopLyricOffset, 20.0);
        QCOMPARE(GlobalSettings::instance().player.enableLockLyric, true);
    }
};

QTEST_MAIN(TestLookSettingsPages)
#include "tst_look_settings_pages.moc"
