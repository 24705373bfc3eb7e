/*
 * Checks how loadSettings carries stored JSON records into the shared GlobalSettings, including
 * the step from version 0 to 1. The tests put raw text into the shared PreferenceStore, run the
 * load task and compare the fields, the captured log and the text left in the store. Store, secret
 * box and settings are process-wide instances, so init opens and resets them over a fresh folder
 * and cleanup closes them again. Two tests run no load: they cover the library holder's signal and
 * the delayed queue save.
 */
#include "settings/global_settings.h"
#include "settings/load_settings.h"
#include "settings/preference_store.h"
#include "settings/secret_box.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QJsonDocument>
#include <QtTest>

using namespace velorin;

// Loads the settings from a store prepared by each test, without the server layer's steps.
class TestLoadSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempAppFolder> m_folder;

    PreferenceStore& store() { return PreferenceStore::instance(); }
    GlobalSettings& g() { return GlobalSettings::instance(); }

private slots:
    void init()
    {
        m_folder = std::make_unique<test::TempAppFolder>();
        store().open();
        SecretBox::instance().openWithKeyFile();
        // The settings object lives as long as the process, so values from an earlier test would
        // otherwise show up in this one.
        g().reset();
    }
    // Store and box are closed while their folder is still there; the folder goes last.
    void cleanup()
    {
        store().close();
        SecretBox::instance().close();
        m_folder.reset();
    }

    // An object without fields gives the field defaults, so allSong is shuffle. An unreadable
    // record falls back as a whole: the stored powerSaveMode of false is dropped and true comes
    // back. Empty text counts as an absent key, hence enUs.
    void anUnreadableRecordTakesItsDefaultsAndTheLoadGoesOn()
    {
        store().setText("play_mode_settings", "{}");
        store().setText("theme_settings", R"({"themeType":"dark","powerSaveMode":false})");
        store().setText("data_fetch_settings", R"({"suggestionSize":77})");
        store().setText("lyrics", "not json");
        store().setText("other", R"({"debugMode":true})");
        store().setText("custom_api", "");
        test::LogCapture log;
        test::runTask(loadSettings());

        QVERIFY(g().loaded);
        QCOMPARE(g().theme.powerSaveMode, true);
        QCOMPARE(g().theme.playingLyricColor, std::optional<qint64>(4294967295));
        QVERIFY2(log.contains("读取配置 theme_settings 失败", true), qPrintable(log.dump()));
        QVERIFY(log.contains("读取配置 lyrics 失败", true));
        // The keys after the broken ones still load.
        QCOMPARE(g().dataFetch.suggestionSize, 77);
        QCOMPARE(g().other.debugMode, std::optional<bool>(true));
        QCOMPARE(g().playMode.allSong, PlayMode::shuffle);
        QCOMPARE(g().customApi.targetLanguage, TargetLanguage::enUs);
        QCOMPARE(g().lastPlaylist, std::nullopt);
        // Unreadable records are not written back by the load.
        QCOMPARE(store().text("theme_settings"), std::optional<QString>(R"({"themeType":"dark","powerSaveMode":false})"));
    }

    void aLegacyRecordWithABlankHostOnlyChangesTheVersion()
    {
        // Three spaces count as no host, so the callback is not called, yet the version still
        // becomes 1.
        const QString legacy = R"({"apiType":2,"mainHost":"   ","password":"pw","lastScanTime":"2024-01-02 03:04:05"})";
        store().setText("library_settings", legacy);
        int migrations = 0;
        SettingsLoadSteps steps;
        steps.migrateLegacyServer = [&](const LibrarySettings&) { ++migrations; return true; };
        test::LogCapture log;
        test::runTask(loadSettings(steps));
        QCOMPARE(migrations, 0);
        QCOMPARE(g().settingsVersion, 1);
        QCOMPARE(store().integer("version"), std::optional<qint64>(1));
        QVERIFY(log.contains("升级配置文件版本 0 -> 1"));
        QCOMPARE(store().text("library_settings"), std::optional<QString>(legacy));

        // The step never runs twice.
        log.clear();
        test::runTask(loadSettings(steps));
        QVERIFY(!log.contains("升级配置文件版本 0 -> 1"));
    }

    void aMovedLegacyServerLeavesNoCredentialsInTheLegacyRecord()
    {
        store().setText("library_settings",
                        R"({"apiType":2,"mainHost":"http://127.0.0.1:8096","username":"me","password":"pw-legacy",)"
                        R"("loginInfo":{"Token":"tok-legacy","UserId":"u1"},"lastScanTime":"2024-01-02 03:04:05",)"
                        R"("searchHistory":["a"]})");
        LibrarySettings seen;
        SettingsLoadSteps steps;
        // The callback receives the record with its credentials still in place and returns true
        // for a server that was moved; the password and login info are removed after that.
        steps.migrateLegacyServer = [&](const LibrarySettings& l) { seen = l; return true; };
        test::runTask(loadSettings(steps));
        QCOMPARE(seen.password, std::optional<QString>("pw-legacy"));
        QCOMPARE(seen.loginInfo.value("Token").toString(), QString("tok-legacy"));
        QCOMPARE(g().library.value().password, std::nullopt);
        QVERIFY(g().library.value().loginInfo.isEmpty());
        QCOMPARE(g().library.value().searchHistory, QStringList{"a"});
        const QString stored = store().text("library_settings").value_or(QString());
        QVERIFY(!stored.contains("pw-legacy"));
        QVERIFY(!stored.contains("tok-legacy"));
    }

    void theSavedQueueIsKeptAsStored()
    {
        store().setText("last_playlist", R"({"id":"album=1","position":1200,"pageInfo":{"type":"album"}})");
        test::runTask(loadSettings());
        QVERIFY(g().lastPlaylist);
        QCOMPARE(g().lastPlaylist->value("id").toString(), QString("album=1"));
        // The queue must leave both memory and store, or the next load would bring it back.
        g().clearSavedPlayQueue();
        QCOMPARE(g().lastPlaylist, std::nullopt);
        QVERIFY(!store().contains("last_playlist"));
    }

    void theLibraryHolderTellsOnlyAboutAnotherRecord()
    {
        LibrarySettingsHolder holder(std::make_shared<LibrarySettings>());
        QSignalSpy spy(&holder, &LibrarySettingsHolder::changed);
        holder.set(holder.record());
        QCOMPARE(spy.count(), 0);
        // Both records are default-constructed, so it is the different object, not different
        // contents, that raises the signal.
        holder.set(std::make_shared<LibrarySettings>());
        QCOMPARE(spy.count(), 1);
    }

    void theQueueSaveRunsOnceTheCallsStop()
    {
        int saves = 0;
        g().savePlayQueue = [&] { ++saves; };
        // Calls come at about 0, 300, 600 and 900 ms. At the check near 1200 ms the last one is
        // 300 ms old, so the delay has to be longer than that.
        for (int i = 0; i < 4; ++i) {
            g().savePlayQueueSoon();
            QTest::qWait(300);
        }
        QCOMPARE(saves, 0);
        QVERIFY(QTest::qWaitFor([&] { return saves == 1; }, 3000));
        QTest::qWait(1200);
        QCOMPARE(saves, 1);
        // The lambda refers to a local counter and the settings object outlives this function, so
        // the callback must be cleared here.
        g().savePlayQueue = nullptr;
    }
};

QTEST_GUILESS_MAIN(TestLoadSettings)
#include "tst_load_settings.moc"
