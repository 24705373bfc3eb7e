/*
 * Pins down how the settings records convert between JSON and typed fields. Reading has three
 * outcomes: a value is taken, perhaps after conversion or clamping; a default steps in; or
 * ReadError rejects the record. Most tests hand small JSON objects to fromJson and compare fields,
 * and several send the result through toJson again to see that saving keeps it. The test of the
 * custom API secrets also needs the shared SecretBox, which it opens and closes itself.
 */
#include "settings/custom_api_settings.h"
#include "settings/custom_content_settings.h"
#include "settings/data_fetch_settings.h"
#include "settings/library_settings.h"
#include "settings/play_mode_settings.h"
#include "settings/player_settings.h"
#include "settings/secret_box.h"
#include "settings/sort_type_settings.h"
#include "settings/theme_settings.h"
#include "settings/transform_settings.h"
#include "settings/window_frame_settings.h"
#include "support/temp_app_folder.h"

#include <QJsonDocument>
#include <QtTest>

#include <cmath>

using namespace velorin;

namespace {

// Text that does not parse gives an empty object, which the records read as field defaults rather
// than as an error.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

class TestSettingsRecords : public QObject {
    Q_OBJECT
private slots:
    void absentKeyAndEmptyObjectGiveTheirOwnDefaults()
    {
        // The record defaults (absent key) and the field defaults (stored "{}") differ in places.
        const PlayModeSettings absentModes;
        // An empty object goes through fromJson and its per-field defaults, while a
        // default-constructed record stands for a key that was never stored. allSong is therefore
        // shuffle here but all above, and a change to one set of defaults does not carry over to
        // the other.
        const PlayModeSettings emptyModes = PlayModeSettings::fromJson({});
        QCOMPARE(absentModes.allSong, PlayMode::all);
        QCOMPARE(absentModes.artistSong, PlayMode::all);
        for (PlayMode m : {emptyModes.allSong, emptyModes.localSong, emptyModes.starredSong, emptyModes.suggestSong,
                           emptyModes.albumSong, emptyModes.folderSong, emptyModes.artistSong})
            QCOMPARE(m, PlayMode::shuffle);
        QCOMPARE(emptyModes.loopMode, false);

        QCOMPARE(CustomApiSettings().targetLanguage, TargetLanguage::enUs);
        QCOMPARE(CustomApiSettings::fromJson({}).targetLanguage, TargetLanguage::zhCn);
        QCOMPARE(CustomApiSettings::fromJson({}).translationType, TranslationType::none);

        QCOMPARE(ThemeSettings().playingLyricColor, std::optional<qint64>(4294967295));
        // The colour is 4294967295 when the whole record is absent, but a stored record without
        // the field means that no colour was chosen.
        QCOMPARE(ThemeSettings::fromJson({}).playingLyricColor, std::nullopt);

        const TransformSettings absentTransform;
        QCOMPARE(absentTransform.autoDownloadSongTypes, std::nullopt);
        // isNull is false for a key that is not there, so this also shows that the unset list is
        // written out as an explicit null.
        QVERIFY(absentTransform.toJson().value("autoDownloadSongTypes").isNull());
        // The round trip is not neutral: the unset list is saved as null and comes back as an
        // empty list, so code that reads the field has to cope with both.
        QCOMPARE(TransformSettings::fromJson(absentTransform.toJson()).autoDownloadSongTypes,
                 std::optional<QStringList>(QStringList()));
        QCOMPARE(absentTransform.ngOnlineAudioQuality, AudioQuality::standard);

        const PlayerSettings player = PlayerSettings::fromJson({});
        // This value does not fit a signed 32-bit integer, so the expected number is spelled as
        // qint64.
        QCOMPARE(player.desktopLyricTextColor, qint64(4294967295));
        QCOMPARE(player.longAudioMinDuration, 7);
        QCOMPARE(SortTypeSettings::fromJson({}).songListSongSortType, SortType::idAsc);
        const CustomContentSettings content = CustomContentSettings::fromJson({});
        QVERIFY(!content.lyricEndingTips && !content.listEndingTips && !content.hitokotoForList);
    }

    // A volume the player could not take back would start it at full volume.
    void storedVolumeIsAVolume_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("volume");
        QTest::newRow("none stored") << QByteArray("{}") << 1.0;
        QTest::newRow("stored") << QByteArray(R"({"volume":0.3})") << 0.3;
        // JSON has no NaN, and Qt writes one as null. Null therefore means a volume that was lost
        // and gives the substitute value, unlike an absent key, which gives 1.0.
        QTest::newRow("null, as a NaN is saved") << QByteArray(R"({"volume":null})") << PlayerSettings::kUnreadableVolume;
        QTest::newRow("NaN as text") << QByteArray(R"({"volume":"nan"})") << PlayerSettings::kUnreadableVolume;
        // Numbers outside 0 to 1 are clamped to the nearer end, not rejected: 3 becomes 1.0 and -1
        // becomes 0.0.
        QTest::newRow("above the range") << QByteArray(R"({"volume":3})") << 1.0;
        QTest::newRow("below the range") << QByteArray(R"({"volume":-1})") << 0.0;
    }
    void storedVolumeIsAVolume()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, volume);
        const PlayerSettings read = PlayerSettings::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(read.volume, volume);
        // what is saved reads back as itself
        QCOMPARE(PlayerSettings::fromJson(read.toJson()).volume, volume);
        PlayerSettings broken;
        // The substitute is put in on saving as well, so a NaN in memory does not reach the file
        // as null.
        broken.volume = std::nan("");
        QCOMPARE(broken.toJson().value(QLatin1String("volume")).toDouble(), PlayerSettings::kUnreadableVolume);
    }

    void storedValuesReadOrMakeTheRecordUnreadable_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        // 19 is the highest index that reads; 20 makes the whole record unreadable instead of
        // falling back to a default sort order.
        QTest::newRow("sort index 19") << "sort" << QByteArray(R"({"albumSortType":19})") << true;
        QTest::newRow("sort index 20") << "sort" << QByteArray(R"({"albumSortType":20})") << false;
        // Sort indexes must be JSON numbers, while the player record below also takes numbers
        // written as text, such as "35" or "2".
        QTest::newRow("sort index as text") << "sort" << QByteArray(R"({"albumSortType":"1"})") << false;
        QTest::newRow("player offset as text") << "player" << QByteArray(R"({"desktopLyricOffset":"35"})") << true;
        // Letters are no number at all and raise an error, in contrast to the text "nan", which
        // reads as a number and gets the substitute volume.
        QTest::newRow("player volume letters") << "player" << QByteArray(R"({"volume":"abc"})") << false;
        QTest::newRow("player type as text") << "player" << QByteArray(R"({"desktopLyricDisplayType":"2"})") << true;
        QTest::newRow("player type 3") << "player" << QByteArray(R"({"desktopLyricDisplayType":3})") << false;
        QTest::newRow("theme size 16") << "theme" << QByteArray(R"({"playingLyricTextSize":16})") << true;
        QTest::newRow("theme flag as text") << "theme" << QByteArray(R"({"powerSaveMode":"yes"})") << false;
        QTest::newRow("library complete") << "library"
            << QByteArray(R"({"apiType":2,"lastScanTime":"2024-01-02 03:04:05"})") << true;
        // apiType and lastScanTime have to be present in a library record; leaving out either one
        // makes it unreadable, not defaulted.
        QTest::newRow("library without apiType") << "library"
            << QByteArray(R"({"lastScanTime":"2024-01-02 03:04:05"})") << false;
        QTest::newRow("library without lastScanTime") << "library" << QByteArray(R"({"apiType":2})") << false;
        // The elements are checked too: a list holding a number is rejected where texts are
        // expected.
        QTest::newRow("download types of numbers") << "transform"
            << QByteArray(R"({"autoDownloadSongTypes":[1]})") << false;
        // Both numbers lie below 2^53, so even a double holds them exactly and the difference of
        // one at the limit is not lost to rounding.
        QTest::newRow("favourite time at the limit") << "fetch"
            << QByteArray(R"({"lastFetchTimeOfFavorite":8640000000000000})") << true;
        QTest::newRow("favourite time past the limit") << "fetch"
            << QByteArray(R"({"lastFetchTimeOfFavorite":8640000000000001})") << false;
        QTest::newRow("null is the default") << "transform" << QByteArray(R"({"downloadLimit":null})") << true;
    }
    void storedValuesReadOrMakeTheRecordUnreadable()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        // Just the absence of ReadError counts here; the records read are thrown away, and the
        // values themselves are checked in the next test.
        bool read = true;
        try {
            if (record == "sort")
                SortTypeSettings::fromJson(o);
            else if (record == "player")
                PlayerSettings::fromJson(o);
            else if (record == "theme")
                ThemeSettings::fromJson(o);
            else if (record == "library")
                LibrarySettings::fromJson(o);
            else if (record == "transform")
                TransformSettings::fromJson(o);
            else
                DataFetchSettings::fromJson(o);
        } catch (const ReadError&) {
            read = false;
        }
        QCOMPARE(read, readable);
    }

    void valuesComeBackAsStored()
    {
        QCOMPARE(SortTypeSettings::fromJson(obj(R"({"albumSortType":19})")).albumSortType, SortType::idDesc);
        QCOMPARE(PlayerSettings::fromJson(obj(R"({"desktopLyricOffset":"35"})")).desktopLyricOffset, 35.0);
        QCOMPARE(ThemeSettings::fromJson(obj(R"({"playingLyricTextSize":16})")).playingLyricTextSize, 16.0);
        QCOMPARE(WindowFrameSettings::fromJson(obj(R"({"width":800})")).width, std::optional<double>(800.0));

        // A time in milliseconds is too large for 32 bits; the odd 123 at the end would reveal
        // rounding to whole seconds.
        const DataFetchSettings fetch = DataFetchSettings::fromJson(obj(R"({"lastFetchTimeOfFavorite":1700000000123})"));
        QCOMPARE(fetch.toJson().value("lastFetchTimeOfFavorite").toDouble(), 1700000000123.0);

        const LibrarySettings lib =
            LibrarySettings::fromJson(obj(R"({"apiType":1,"lastScanTime":"2024-01-02 03:04:05"})"));
        QCOMPARE(lib.apiType, MusicServerType::navidrome);
        QCOMPARE(lib.toJson().value("lastScanTime").toString(), QString("2024-01-02 03:04:05"));
        // The key is there but its text is no date. That gives an empty time and no error, unlike
        // a record in which the key is absent.
        QCOMPARE(LibrarySettings::fromJson(obj(R"({"apiType":1,"lastScanTime":"soon"})")).lastScanTime, std::nullopt);
        // A fresh record stores the time of its save.
        const QDateTime saved =
            QDateTime::fromString(LibrarySettings().toJson().value("lastScanTime").toString(), "yyyy-MM-dd HH:mm:ss");
        // The stored text has neither time zone nor fractions, so it is parsed as local time and
        // compared with the local clock, leaving a few seconds for the lost fraction and a slow
        // run.
        QVERIFY(qAbs(saved.secsTo(QDateTime::currentDateTime())) < 5);

        // Twelve different keywords exceed the limit of ten. Adding "5" once more has to put it
        // first without a second copy and without growing the list.
        LibrarySettings history;
        for (int i = 0; i < 12; ++i)
            history.addSearchKeyword(QString::number(i));
        history.addSearchKeyword("5");
        QCOMPARE(history.searchHistory.size(), 10);
        QCOMPARE(history.searchHistory.first(), QString("5"));
        QCOMPARE(history.searchHistory.count("5"), 1);
    }

    void customApiSecretsAreProtectedOnlyInTheStoredForm()
    {
        test::TempAppFolder folder;
        // Must be open before toJson is asked for the stored form, because protecting a value with
        // a closed box raises an error.
        SecretBox::instance().openWithKeyFile(folder.support() + "/secret.key");
        CustomApiSettings api;
        api.authentication = "Bearer abc123";
        api.translationAppKey = "baidu-key-42";
        api.translationAppId = "app-id";
        const QByteArray stored = QJsonDocument(api.toJson(JsonForm::stored)).toJson();
        QVERIFY(!stored.contains("abc123"));
        QVERIFY(!stored.contains("baidu-key-42"));
        // The app id is no secret and stays readable, which shows that protection applies to
        // chosen fields and not to the whole record.
        QVERIFY(stored.contains("app-id"));
        // fromJson opens protected values on its own, so the record in memory holds plain text
        // again.
        const CustomApiSettings back = CustomApiSettings::fromJson(api.toJson(JsonForm::stored));
        QCOMPARE(back.authentication, api.authentication);
        QCOMPARE(back.translationAppKey, api.translationAppKey);
        // The memory form carries the plain secret, so it must not be the one that is written to
        // disk.
        QCOMPARE(api.toJson(JsonForm::memory).value("authentication").toString(), QString("Bearer abc123"));
        // Plain values of older files still read.
        QCOMPARE(CustomApiSettings::fromJson(obj(R"({"authentication":"plain"})")).authentication,
                 std::optional<QString>("plain"));
        SecretBox::instance().close();
    }

    void transferPayloadNeedsAnObjectUnderCustomApi_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("present");
        QTest::newRow("object") << R"({"customApi":{"lyricUrl":"http://127.0.0.1/"}})" << true;
        QTest::newRow("text entry") << R"({"customApi":"x"})" << false;
        QTest::newRow("a list") << "[1]" << false;
        QTest::newRow("not json") << "{" << false;
    }
    void transferPayloadNeedsAnObjectUnderCustomApi()
    {
        QFETCH(QString, payload);
        QFETCH(bool, present);
        // A payload that does not fit gives an empty result instead of an exception, whether the
        // JSON is broken, the top level is a list or the entry is not an object. The field is
        // looked at only when a record is present.
        const auto api = CustomApiSettings::fromTransferPayload(payload);
        QCOMPARE(api.has_value(), present);
        if (present)
            QCOMPARE(api->lyricUrl, std::optional<QString>("http://127.0.0.1/"));
    }

    void songDetailPathSplitsAtTheFirstUnescapedComma_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        // The scan passes over the comma after the backslash and splits at the next one; the
        // backslash is then dropped, so the pattern is "a,b" and the replacement "c".
        QTest::newRow("escaped comma") << R"(a\,b,c)" << "a,b" << "c";
        // Without a separator the whole text is the pattern, and the replacement is empty.
        QTest::newRow("no comma") << "abc" << "abc" << "";
        // Unescaping applies to both halves: the middle comma splits, and the two escaped ones
        // become plain commas.
        QTest::newRow("escaped in both") << R"(/mnt\,x,/srv\,y)" << "/mnt,x" << "/srv,y";
        QTest::newRow("leading comma") << ",x" << "" << "x";
    }
    void songDetailPathSplitsAtTheFirstUnescapedComma()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        CustomApiSettings api;
        api.songDetailPathRegex = text;
        const auto rule = api.songDetailPathRule();
        // A rule is expected even for the row whose pattern is empty, so an empty pattern is not
        // the same as having no rule.
        QVERIFY(rule);
        QCOMPARE(rule->pattern, pattern);
        QCOMPARE(rule->replacement, replacement);
    }
};

// Supplies a main with a core application and no GUI, which is enough for records, JSON and files.
QTEST_GUILESS_MAIN(TestSettingsRecords)
#include "tst_settings_records.moc"
