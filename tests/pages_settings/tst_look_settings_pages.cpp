// The theme, lyric style, custom background and lyric settings pages: choices stored and back
// after a restart, the theme applied across the window at once, the background page opening on
// the stored picture, and the desktop lyric turned on from the lyric page.
#include "app/theme/app_theme.h"
#include "pages/settings_look/custom_background_controller.h"
#include "pages/settings_look/lyrics_settings_controller.h"
#include "settings/global_settings.h"
#include "settings_page_fixture.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class TestLookSettingsPages : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { AppTheme::instance().setThemeMode(AppTheme::Mode::dark); }

    void theThemeTypeAppliesAtOnceAndIsStored()
    {
        SettingsPageFixture page;
        QVERIFY(page.open(QStringLiteral("ThemeSettingsPage")));
        // the default theme offers the custom background, not the transparency
        QVERIFY(page.view.find(QStringLiteral("customBackgroundTile"), true));
        QVERIFY(!page.view.find(QStringLiteral("transparentWindowTile"), true));

        page.choose(QStringLiteral("themeTypeTile"), 1);
        QCOMPARE(AppTheme::instance().themeMode(), AppTheme::Mode::light);
        QVERIFY(waitUntil([&] { return page.view.find(QStringLiteral("transparentWindowTile"), true); }));
        QVERIFY(!page.view.find(QStringLiteral("customBackgroundTile"), true));

        page.choose(QStringLiteral("primaryColorTile"), 5);
        QCOMPARE(AppTheme::instance().themeColor(), QColor::fromRgba(0xFF2196F3));
        page.click(QStringLiteral("powerSaveTile"));
        page.choose(QStringLiteral("coverStyleTile"), 1);
        page.restart();
        const ThemeSettings& s = GlobalSettings::instance().theme;
        QCOMPARE(s.themeType, ThemeType::lightTheme);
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
        GlobalSettings::instance().theme.playingLyricTextSize = 18;
        QVERIFY(page.open(QStringLiteral("LyricStyleSettingsPage")));
        // a size outside the menu reads as "Default"
        QCOMPARE(page.textOf(QStringLiteral("lyricSizeTileValue")), QStringLiteral("Default"));
        page.choose(QStringLiteral("alignmentTile"), 1);
        QTRY_COMPARE(page.view.get(QStringLiteral("previewCurrentLine"))->property("horizontalAlignment").toInt(), int(Qt::AlignLeft));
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
        QImage(4, 4, QImage::Format_RGB32).save(stored, "PNG");
        GlobalSettings::instance().theme.customBackground = stored;
        GlobalSettings::instance().theme.customBackgroundBlur = 30;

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
        QString answer;
        CustomBackgroundController importing([&] { return answer; }, bg);
        importing.importImage();
        QTRY_COMPARE(newestNotification(), QStringLiteral("Import Failed"));
        QCOMPARE(importing.chosenPath(), std::optional<QString>(stored));
        answer = png;
        importing.importImage();
        QVERIFY(importing.chosenPath()->endsWith(QStringLiteral(".jpg")));
        QVERIFY(importing.chosenPath()->startsWith(bg));
        importing.reset();
        page.restart();
        QCOMPARE(GlobalSettings::instance().theme.customBackground, std::nullopt);
    }

    void theLyricPageTurnsTheDesktopLyricOnAndSavesASliderDragOnce()
    {
        SettingsPageFixture page;
        QVERIFY(page.open(QStringLiteral("LyricsSettingsPage")));
        QVERIFY(!page.view.find(QStringLiteral("desktopLyricSection"), true));
        page.click(QStringLiteral("desktopLyricTile"));
        QVERIFY(waitUntil([&] { return page.view.find(QStringLiteral("desktopLyricSection"), true); }));
        page.click(QStringLiteral("lyricsNotifyTile"));
        page.click(QStringLiteral("swatch_2"));
        page.restart();
        QCOMPARE(GlobalSettings::instance().player.enableDesktopLyric, true);
        QCOMPARE(GlobalSettings::instance().player.enableLockLyric, true);
        QCOMPARE(GlobalSettings::instance().player.desktopLyricTextColor, qint64(0xFF3897F1));

        LyricsSettingsController lyric(static_cast<DesktopLyricSync*>(nullptr));
        lyric.moveOpacity(0.8);
        lyric.moveOpacity(0.3);
        QVERIFY(lyric.savePending());
        // the stored value changes once, a second after the last move
        QVERIFY(waitUntil([&] { return !lyric.savePending(); }, 5000));
        page.restart();
        QCOMPARE(GlobalSettings::instance().player.desktopLyricOpacity, 0.3);

        LyricsSettingsController resetting(static_cast<DesktopLyricSync*>(nullptr));
        GlobalSettings::instance().player.desktopLyricOffset = 900;
        QCOMPARE(resetting.offsetMaximum(600), 900.0);
        resetting.resetDesktopLyric();
        QCOMPARE(GlobalSettings::instance().player.desktopLyricOffset, 20.0);
        QCOMPARE(GlobalSettings::instance().player.enableLockLyric, true);
    }
};

QTEST_MAIN(TestLookSettingsPages)
#include "tst_look_settings_pages.moc"
