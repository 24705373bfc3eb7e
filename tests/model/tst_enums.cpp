/*
 * Pins down the enum helpers and the English and Chinese text sets. Enums are checked in both
 * directions, to and from index and name, then through the small rules and labels built on them.
 * The locale cases follow the path from a list of preferred languages, through the resolved
 * locale, to the text set loaded for it. The current locale is process-wide state, which the last
 * case changes.
 */
#include "model/app_localizations.h"
#include "model/enums.h"

#include <QtTest>

using namespace velorin;

class TestEnums : public QObject {
    Q_OBJECT
private slots:
    // The numbers are literals on purpose: reordering an enum or inserting a value ahead of one of
    // these changes its index and fails here.
    void storedIndexes()
    {
        QCOMPARE(enumIndex(SortType::idAsc), 18);
        QCOMPARE(enumFromIndex<SortType>(17), SortType::ratingDesc);
        QCOMPARE(enumCount<SortType>(), 20);
        // With 20 sort types the valid indexes are 0 to 19, so 20 is the first one past the end.
        // It throws, as a negative index does, and is not clamped.
        QVERIFY_THROWS_EXCEPTION(EnumIndexError, enumFromIndex<SortType>(20));
        QVERIFY_THROWS_EXCEPTION(EnumIndexError, enumFromIndex<PlayMode>(-1));
        QCOMPARE(enumIndex(PlayMode::one), 2);
        QCOMPARE(enumFromIndex<PlayMode>(1), PlayMode::shuffle);
        QCOMPARE(enumIndex(DownloadStatus::completed), 4);
        QCOMPARE(enumIndex(ThemeType::systemTheme), 3);
        QCOMPARE(enumIndex(TargetLanguage::enUs), 1);
        QCOMPARE(enumIndex(DesktopLyricDisplayType::singleLineWithTranslation), 2);
        QCOMPARE(enumIndex(TranslationType::baidu), 2);
    }

    void namesAndTextForms()
    {
        QCOMPARE(enumText(PlayMode::shuffle), QString("PlayMode.shuffle"));
        // delete is a C++ keyword, so the enumerator carries an underscore that its text form
        // leaves out.
        QCOMPARE(enumText(PopupMenuType::delete_), QString("PopupMenuType.delete"));
        QCOMPARE(enumName(SortType::publishTimeDesc), QString("publishTimeDesc"));
        QCOMPARE(enumFromName<BackgroundTaskType>(u"loadingSongList"), BackgroundTaskType::loadingSongList);
        // An unknown name gives an empty result, whereas an unknown index throws.
        QVERIFY(!enumFromName<PlayMode>(u"loop"));
        // Joining the names in index order fixes the spelling and position of the whole enum at
        // once; ratingDesc, for example, must be the 18th name, index 17.
        QStringList sortNames;
        for (int i = 0; i < enumCount<SortType>(); ++i)
            sortNames << enumName(enumFromIndex<SortType>(i));
        QCOMPARE(sortNames.join(','),
                 QString("addTimeAsc,addTimeDesc,nameAsc,nameDesc,artistAsc,artistDesc,random,albumAsc,albumDesc,"
                         "starTimeAsc,starTimeDesc,publishTimeAsc,publishTimeDesc,playTimeAsc,playTimeDesc,"
                         "playCountAsc,playCountDesc,ratingDesc,idAsc,idDesc"));
    }

    void rules()
    {
        // Three steps lead back to the start, so repeated calls visit each of these modes in turn.
        QCOMPARE(nextPlayMode(PlayMode::all), PlayMode::shuffle);
        QCOMPARE(nextPlayMode(PlayMode::shuffle), PlayMode::one);
        QCOMPARE(nextPlayMode(PlayMode::one), PlayMode::all);
        // The second argument counts only for systemTheme. These first three calls pass the
        // opposite of the expected answer, so a result merely copied from it would fail.
        QCOMPARE(themeBrightness(ThemeType::defaultTheme, Brightness::light), Brightness::dark);
        QCOMPARE(themeBrightness(ThemeType::darkTheme, Brightness::light), Brightness::dark);
        QCOMPARE(themeBrightness(ThemeType::lightTheme, Brightness::dark), Brightness::light);
        QCOMPARE(themeBrightness(ThemeType::systemTheme, Brightness::light), Brightness::light);
        QVERIFY(isActiveDownload(DownloadStatus::pending));
        QVERIFY(isActiveDownload(DownloadStatus::downloading));
        QVERIFY(!isActiveDownload(DownloadStatus::paused));
        QVERIFY(playModeIcon(PlayMode::all) != playModeIcon(PlayMode::one));
    }

    void labels()
    {
        // The flag selects Chinese. Where a label holds a count, it is passed third, and English
        // switches between "playlist" and "playlists" on it while the Chinese wording stays the
        // same.
        QCOMPARE(enumLabel(ThemeType::systemTheme, false), QString("Follow System"));
        QCOMPARE(enumLabel(ThemeType::systemTheme, true), QString("跟随系统"));
        QCOMPARE(enumLabel(DesktopLyricDisplayType::singleLineWithTranslation, true), QString("单行歌词+翻译"));
        QCOMPARE(enumLabel(RateReason::inPlaylist, false, 3), QString("Added to 3 playlists"));
        QCOMPARE(enumLabel(RateReason::inPlaylist, false, 1), QString("Added to 1 playlist"));
        QCOMPARE(enumLabel(RateReason::inPlaylist, true, 3), QString("已加入3个歌单"));
        QCOMPARE(enumLabel(FeedbackType::suggestion, false), QString("Feature Request"));
        QCOMPARE(enumLabel(NowPlayingTab::recommend, true), QString("推荐"));
    }

    void localeChoice_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("deleteSuccess");
        // Script and region do not matter: a Traditional Chinese preference gets the same
        // simplified text as zh-CN.
        QTest::newRow("traditional chinese taiwan") << QStringList{"zh-Hant-TW"} << "删除成功";
        QTest::newRow("simplified chinese") << QStringList{"zh-CN"} << "删除成功";
        QTest::newRow("french") << QStringList{"fr-FR"} << "Delete Success";
        QTest::newRow("english") << QStringList{"en-GB"} << "Delete Success";
        // fr-FR is passed over as unsupported, and zh-TW wins because it comes before en-US. With
        // no supported entry, or an empty list, the answer is English.
        QTest::newRow("first supported wins") << QStringList{"fr-FR", "zh-TW", "en-US"} << "删除成功";
        QTest::newRow("nothing") << QStringList{} << "Delete Success";
    }
    void localeChoice()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QString, deleteSuccess);
        // Resolving has to come first, since loading throws for an unsupported locale such as
        // French and does not fall back.
        const auto texts = loadAppLocalizations(resolveAppLocale(preferred));
        QCOMPARE(texts->deleteSuccess(), deleteSuccess);
        QCOMPARE(texts->isChinese(), deleteSuccess == QString("删除成功"));
    }

    void textSets()
    {
        QVERIFY(isSupportedAppLocale(QLocale("zh_TW")));
        QVERIFY(!isSupportedAppLocale(QLocale("fr_FR")));
        QCOMPARE(supportedAppLocales().size(), 2);
        QCOMPARE(supportedAppLocales().first().language(), QLocale::English);
        QVERIFY_THROWS_EXCEPTION(UnsupportedLocaleError, loadAppLocalizations(QLocale("fr_FR")));
        const AppLocalizationsZh zh;
        const AppLocalizationsEn en;
        QCOMPARE(zh.transcoding(), QString("正在转码"));
        QCOMPARE(en.serverVersion(), QString("Server Version"));
        QCOMPARE(zh.pick("Yes", "是"), QString("是"));
        // appLocalizations() answers from the locale set last, so each check must directly follow
        // its own setAppLocale call. English is left selected at the end.
        setAppLocale(QLocale(QLocale::Chinese));
        QCOMPARE(appLocalizations().wrongPassword(), QString("密码错误"));
        setAppLocale(QLocale(QLocale::English));
        QCOMPARE(appLocalizations().sentFailed(), QString("Sent Failed"));
    }
};

QTEST_GUILESS_MAIN(TestEnums)
#include "tst_enums.moc"
