// "Delete File" over a real database and real files in a temporary application folder: the
// downloaded and cached files go and the rows forget them, a stored path outside the program's
// folders is never deleted, and on a server that deletes songs the rows go only when it agreed.
#include "app/theme/app_theme.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "components/popup/popup_layer_controller.h"
#include "database/cached_file_path.h"
#include "database/local_song_store.h"
#include "database/song_store.h"
#include "model/app_localizations.h"
#include "pages/delete_local_files/delete_local_files_controller.h"
#include "pages_server_setup/page_shots.h"
#include "player/downloads/download_names.h"
#include "player/downloads/local_file_removal.h"
#include "settings/global_settings.h"
#include "support/database_fixture.h"
#include "support/page_under_test.h"
#include "support/qml_test_view.h"
#include "support/queue_songs.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Runs the controller of the delete dialog against a real database and real files, with its
// surroundings replaced by recorders. The fixture stores four songs, and its environment writes
// the controller's callbacks into lists and counters that the tests compare. A server double
// records what it is asked to delete and then agrees, refuses or throws. Bus events are a second
// channel: tests drain the bus before they read the recorded events. Locale, settings, popup layer
// and bus are shared by the process, so the fixture and cleanup() put them back.
enum class ServerAnswer { yes, no, throws };

// Notes the request before it answers, so a refused or failed deletion still counts as asked.
class DeletingServer : public StubMusicService {
public:
    DeletingServer(MusicServerType kind, ServerConfig& config) : StubMusicService(kind, config, nullptr) {}
    QCoro::Task<bool> deleteItems(QStringList itemIds) override
    {
        asked << itemIds;
        // The function is a coroutine, so the exception does not leave the call itself: QCoro
        // keeps it in the task and throws it again where the task is awaited.
        if (answer == ServerAnswer::throws)
            throw std::runtime_error("refused");
        co_return answer == ServerAnswer::yes;
    }
    // Read at the time of the request, so a test may set it after the server was made.
    ServerAnswer answer = ServerAnswer::yes;
    // One entry per request, holding the ids of that request: size() counts requests, and {{"1",
    // "2"}} means two songs in a single one.
    QList<QStringList> asked;
};

// Creates the parent folders first, since QFile does not make them, and hands the path back so
// that the caller can store it. The file is closed when the QFile goes out of scope.
QString writeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("ID3");
    return path;
}

// Four stored songs: s1 downloaded into the download folder, s2 in the audio cache (a relative
// path) and playing, s3 with a stored path outside every folder of the program, s4 without a file.
struct Fixture {
    // Declared first, so it is built before the other members and destroyed after them; its folder
    // also holds the file that must survive.
    DatabaseFixture db;
    std::shared_ptr<ServerConfig> config = unreachableServer(MusicServerType::jellyfin);
    // Null until useServer() is called, which gives the tests their case without a current server.
    std::shared_ptr<DeletingServer> server;
    bool online = true;
    int reloads = 0;
    // The callbacks of the dialog in the order they came, with toasts as their plain text; the
    // order itself is compared.
    QStringList calls;
    QList<SongRow> songs;
    QString download, cached, outside;
    QStringList listsChanged;
    QList<QStringList> deleted;
    QObject context;
    Subscription a, b;

    Fixture()
    {
        setAppLocale(QLocale(QStringLiteral("en")));
        // Settings live in one process-wide object, so values left by an earlier test are cleared
        // before folders are looked up.
        GlobalSettings::instance().reset();
        download = writeFile(QDir(defaultDownloadFolder()).filePath(QStringLiteral("A - Song 1.mp3")));
        cached = writeFile(QDir(audioCacheSongsFolder()).filePath(QStringLiteral("subsonic_S1_default_2.mp3")));
        outside = writeFile(QDir(db.folder.root()).filePath(QStringLiteral("elsewhere/keep.mp3")));
        // Runs parallel to the songs: entry i belongs to song i + 1. The cached file is stored by
        // its bare name while the others are absolute, so both forms of path are covered.
        const QStringList paths{download, QStringLiteral("subsonic_S1_default_2.mp3"), outside, QString()};
        for (int i = 0; i < 4; ++i) {
            SongRow song = songRow(QString::number(i + 1));
            song.local = LocalSongRow();
            // storedPath() looks the local row up by the song's row key, so the two must be equal.
            song.local->id = song.rowKey;
            // The path stays unset for the fourth song instead of becoming an empty string, so it
            // compares equal to a path that was cleared.
            if (!paths.at(i).isEmpty())
                song.local->cachedFilePath = paths.at(i);
            songs << song;
        }
        runTask(saveSongs(songs));
        a = appEventBus().on<SongListChangedEvent>(&context, [this](const SongListChangedEvent&) { listsChanged << "changed"; });
        b = appEventBus().on<SongsDeletedEvent>(&context, [this](const SongsDeletedEvent& e) { deleted << e.songIds; });
    }
    ~Fixture()
    {
        // One test opens the dialog in the shared popup layer; hiding it here keeps it from
        // showing up in the next test.
        PopupLayer::instance().hide();
        // The handlers capture this fixture. Draining in the destructor's body runs waiting events
        // while the members they write to still exist.
        appEventBus().drain();
        GlobalSettings::instance().reset();
    }
    void useServer(MusicServerType kind)
    {
        // The server is built on a reference to the config, so the fixture keeps the config alive
        // beside it.
        config = unreachableServer(kind);
        server = std::make_shared<DeletingServer>(kind, *config);
    }
    // Starts from the program's own environment and replaces the callbacks the tests watch or
    // steer. They capture the fixture and read its members when called, so the fixture must
    // outlive the controller, and changes to server or online take effect at once.
    DeleteLocalFilesEnvironment env()
    {
        DeleteLocalFilesEnvironment e = DeleteLocalFilesEnvironment::programDefaults();
        e.server = [this] { return std::shared_ptr<MusicService>(server); };
        e.networkUsable = [this] { return online; };
        // The second song counts as playing throughout, so a reload is expected just when that
        // song loses its file.
        e.playingSongKey = [this] { return std::optional(songs.at(1).rowKey); };
        e.reloadPlayingSong = [this] { ++reloads; };
        e.close = [this] { calls << "closed"; };
        e.showLoading = [this] { calls << "loading"; };
        e.hideLoading = [this] { calls << "loaded"; };
        e.showSuccess = [this](const QString& text) { calls << text; };
        e.showError = [this](const QString& text) { calls << text; };
        e.showPlain = [this](const QString& text) { calls << text; };
        return e;
    }
    // Keeps three outcomes apart: a path, an empty optional for a row without a path, and "(no
    // row)" when the row itself is gone.
    std::optional<QString> storedPath(int index)
    {
        const std::optional<LocalSongRow> row = runTask(localSongById(songs.at(index).rowKey));
        return row ? row->cachedFilePath : std::optional<QString>(QStringLiteral("(no row)"));
    }
    qint64 storedSongs() { return db.count(QStringLiteral("SELECT count(*) FROM song")); }
};

} // namespace

class TestDeleteLocalFiles : public QObject {
    Q_OBJECT

private slots:
    // Qt forgets these patterns after each test function, so they are set again here. A warning
    // that mentions qml then fails the test.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qml"))); }
    // Runs after a failed test too, so a Chinese row cannot leak its locale into the next one.
    void cleanup() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void theQuestion_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("question");
        QTest::newRow("one") << "en" << 1 << "Are you sure you want to delete the local file: Song 1?";
        QTest::newRow("two") << "en" << 2 << "Are you sure you want to delete 2 local files?";
        QTest::newRow("zh one") << "zh" << 1 << "确定要删除本地文件: Song 1？";
        QTest::newRow("zh two") << "zh" << 2 << "确定要删除 2 个本地文件？";
    }
    void theQuestion()
    {
        QFETCH(QString, locale);
        QFETCH(int, count);
        QFETCH(QString, question);
        setAppLocale(QLocale(locale));
        QList<SongRow> songs{songRow("1"), songRow("2")};
        // An empty environment is enough, as just the two texts are read. With one song the
        // question names its title, with two it gives their number.
        DeleteLocalFilesController dialog(songs.mid(0, count), {});
        QCOMPARE(dialog.question(), question);
        QCOMPARE(dialog.title(), locale == "zh" ? QStringLiteral("提示") : QStringLiteral("Tips"));
    }

    // Only Jellyfin, Emby and Plex delete songs; elsewhere the tick is absent and cannot be set.
    void theServerOptionByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("shown");
        // -1 means no current server; the test then leaves the fixture's server null.
        QTest::newRow("none") << -1 << false;
        for (MusicServerType kind : {MusicServerType::subsonic, MusicServerType::navidrome, MusicServerType::audioStation})
            QTest::newRow(qPrintable(enumName(kind))) << int(kind) << false;
        for (MusicServerType kind : {MusicServerType::jellyfin, MusicServerType::emby, MusicServerType::plex})
            QTest::newRow(qPrintable(enumName(kind))) << int(kind) << true;
    }
    void theServerOptionByKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, shown);
        Fixture f;
        if (kind >= 0)
            f.useServer(MusicServerType(kind));
        DeleteLocalFilesController dialog({f.songs.at(0)}, f.env());
        QCOMPARE(dialog.serverOptionShown(), shown);
        // Where the option is absent the toggle must have no effect, so the flag afterwards equals
        // whether the option is shown.
        dialog.toggleDeleteOnServer();
        QCOMPARE(dialog.deleteOnServer(), shown);
        QVERIFY(runTask(dialog.deleteDownloadedSong()));
        // where the server can delete songs and agreed, the song's row goes with it
        QCOMPARE(f.storedSongs(), shown ? 3 : 4);
        // Without the drain, the expected zero events would also pass while an event was still
        // waiting.
        appEventBus().drain();
        QCOMPARE(f.deleted.size(), shown ? 1 : 0);
        QCOMPARE(f.server ? f.server->asked.size() : 0, shown ? 1 : 0);
    }

    // The files go, the rows forget them and the playing song is loaded again; the songs stay.
    void filesGoAndTheRowsForgetThem()
    {
        Fixture f;
        DeleteLocalFilesController dialog(f.songs, f.env());
        QVERIFY(runTask(dialog.deleteDownloadedSong()));
        // The dialog closes before the work starts, and the toast comes after the loading sign has
        // gone.
        QCOMPARE(f.calls, (QStringList{"closed", "loading", "loaded", "Delete Success"}));
        QVERIFY(!QFile::exists(f.download));
        QVERIFY(!QFile::exists(f.cached));
        // a stored path is outside text: a file elsewhere on the disk is never touched
        QVERIFY(QFile::exists(f.outside));
        // This includes the third song: its file stays on the disk, but its row drops the path all
        // the same.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.storedPath(i), std::optional<QString>());
        QCOMPARE(f.reloads, 1);
        QCOMPARE(f.storedSongs(), 4);
        appEventBus().drain();
        // One event for the whole batch of four songs, not one per song.
        QCOMPARE(f.listsChanged, QStringList{"changed"});
        QVERIFY(f.deleted.isEmpty());
    }

    // Songs listed from the cache folder bring their file; a row pointing at that file lets go.
    void aCarriedFileIsDeleted()
    {
        Fixture f;
        // Same name as the second song's cached file but for the ending, so the row may let go
        // only on a match of the file, not of the song.
        const QString other = writeFile(QDir(audioCacheSongsFolder()).filePath(QStringLiteral("subsonic_S1_default_2.flac")));
        SongRow listed = f.songs.at(1);
        listed.cacheFilePath = other;
        DeleteLocalFilesController dialog({listed}, f.env());
        QVERIFY(runTask(dialog.deleteDownloadedSong()));
        QVERIFY(!QFile::exists(other));
        // the row's own file is another one and stays with it
        QVERIFY(QFile::exists(f.cached));
        QCOMPARE(f.storedPath(1), std::optional<QString>(QStringLiteral("subsonic_S1_default_2.mp3")));
        // The playing song still has its own file, so there is nothing to load again.
        QCOMPARE(f.reloads, 0);

        // The carried path is absolute while the row holds the bare name; both must be seen as the
        // same file for the row to forget it.
        listed.cacheFilePath = f.cached;
        DeleteLocalFilesController again({listed}, f.env());
        QVERIFY(runTask(again.deleteDownloadedSong()));
        QVERIFY(!QFile::exists(f.cached));
        QCOMPARE(f.storedPath(1), std::optional<QString>());
        QCOMPARE(f.reloads, 1);
    }

    // Also on the server: the rows, their local state and their playlist links go only once the
    // server agreed; a refusal keeps the rows (the files are gone already) and says so.
    void alsoOnTheServer_data()
    {
        QTest::addColumn<ServerAnswer>("answer");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<qint64>("songsLeft");
        // Four songs are stored and two are in the dialog, so agreement leaves 4 - 2 = 2.
        QTest::newRow("agreed") << ServerAnswer::yes << "Delete Success" << 2LL;
        QTest::newRow("refused") << ServerAnswer::no << "Delete failed" << 4LL;
        QTest::newRow("failed") << ServerAnswer::throws << "Delete failed" << 4LL;
    }
    void alsoOnTheServer()
    {
        QFETCH(ServerAnswer, answer);
        QFETCH(QString, toast);
        QFETCH(qint64, songsLeft);
        Fixture f;
        f.useServer(MusicServerType::plex);
        f.server->answer = answer;
        // Gives the first song a playlist link, so that there is a relation to remove on agreement
        // and to keep on refusal.
        runTask(f.db.db->execute(QStringLiteral("INSERT INTO song_list_relation VALUES ('p1', 'L', ?, 'Song 1', 0, 'r1')"),
                                 {f.songs.at(0).rowKey}));
        DeleteLocalFilesController dialog(f.songs.mid(0, 2), f.env());
        dialog.toggleDeleteOnServer();
        // A refusal and an exception both end as false: the server's exception does not reach the
        // caller.
        QCOMPARE(runTask(dialog.deleteDownloadedSong()), answer == ServerAnswer::yes);
        QCOMPARE(f.calls.last(), toast);
        QCOMPARE(f.server->asked, (QList<QStringList>{{"1", "2"}}));
        // Holds for all three answers, as the local files go whatever the server says.
        QVERIFY(!QFile::exists(f.download));
        QCOMPARE(f.storedSongs(), songsLeft);
        const bool agreed = answer == ServerAnswer::yes;
        QCOMPARE(f.db.count(QStringLiteral("SELECT count(*) FROM song_list_relation")), agreed ? 0 : 1);
        QCOMPARE(f.db.count(QStringLiteral("SELECT count(*) FROM local_song WHERE _id = ?"), {f.songs.at(0).rowKey}),
                 agreed ? 0 : 1);
        appEventBus().drain();
        QCOMPARE(f.deleted, (agreed ? QList<QStringList>{{"1", "2"}} : QList<QStringList>{}));
        // The lists change in all three cases, because even a refusal leaves songs without their
        // files.
        QCOMPARE(f.listsChanged.size(), 1);
    }

    // Offline the server cannot be asked: the dialog stays and nothing is deleted.
    void offlineTheServerIsNotAsked()
    {
        Fixture f;
        f.useServer(MusicServerType::emby);
        f.online = false;
        DeleteLocalFilesController dialog({f.songs.at(0)}, f.env());
        dialog.toggleDeleteOnServer();
        dialog.confirm();
        // The notice is the sole entry, so the dialog was neither closed nor put into loading.
        QCOMPARE(f.calls, QStringList{"Currently in offline mode, operation not allowed"});
        QVERIFY(QFile::exists(f.download));
        // without the tick the local files may go
        dialog.toggleDeleteOnServer();
        dialog.confirm();
        // the deletion runs on after the click: wait for its end, the fixture it reports to goes next
        QVERIFY(waitUntil([&] { return f.calls.contains(QStringLiteral("Delete Success")); }));
        QVERIFY(!QFile::exists(f.download));
        QVERIFY(f.server->asked.isEmpty());
    }

    void removalStaysInTheProgramsFolders_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<int>("result");
        QTest::newRow("inside") << "support/songs/a.mp3" << int(FileRemoval::removed);
        // Two steps up from support/songs is the root, so the path names the existing x.mp3. It
        // begins with the allowed folder as text and must still be refused.
        QTest::newRow("climbing out") << "support/songs/../../x.mp3" << int(FileRemoval::refused);
        QTest::newRow("elsewhere") << "x.mp3" << int(FileRemoval::refused);
        QTest::newRow("missing") << "support/songs/none.mp3" << int(FileRemoval::missing);
        // The folder is no file of its own: a path has to lie beneath it to be removed.
        QTest::newRow("the folder itself") << "support/songs" << int(FileRemoval::refused);
    }
    void removalStaysInTheProgramsFolders()
    {
        QFETCH(QString, relative);
        QFETCH(int, result);
        TempAppFolder folder;
        const QString songs = QDir(folder.root()).filePath(QStringLiteral("support/songs"));
        writeFile(QDir(songs).filePath(QStringLiteral("a.mp3")));
        writeFile(QDir(folder.root()).filePath(QStringLiteral("x.mp3")));
        // a link inside the folder to a file outside it is refused too
        QFile::link(QDir(folder.root()).filePath(QStringLiteral("x.mp3")), QDir(songs).filePath(QStringLiteral("link.mp3")));
        const QString path = QDir(folder.root()).filePath(relative);
        QCOMPARE(int(removeOwnedFile(path, {songs})), result);
        // The link's own path lies inside the folder, so refusing it takes a look at where the
        // link leads.
        QCOMPARE(int(removeOwnedFile(QDir(songs).filePath(QStringLiteral("link.mp3")), {songs})), int(FileRemoval::refused));
        QVERIFY(QFile::exists(QDir(folder.root()).filePath(QStringLiteral("x.mp3"))));
    }

    // The user's path: opened in the popup layer for one song, its tick and "Confirm".
    void theDialogInTheWindow()
    {
        Fixture f;
        QmlTestView view({1000, 600});
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        // Takes no environment from the fixture, so its recorders stay empty; the test watches the
        // window, the file and the stored row instead.
        showDeleteLocalFilesDialog({f.songs.at(0)});
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("deleteLocalFilesQuestion"), true); }));
        QCOMPARE(view.get(QStringLiteral("deleteLocalFilesQuestion"))->property("text").toString(),
                 QStringLiteral("Are you sure you want to delete the local file: Song 1?"));
        QCOMPARE(view.get(QStringLiteral("confirmButton"))->property("text").toString(), QStringLiteral("Confirm"));
        // no current server: no tick
        QVERIFY(!view.get(QStringLiteral("deleteOnServerRow"))->isVisible());
        view.click(view.get(QStringLiteral("confirmButton")));
        QVERIFY(waitUntil([&] { return !QFile::exists(f.download) && !PopupLayer::instance().isVisible(); }));
        QCOMPARE(f.storedPath(0), std::optional<QString>());
    }

    void renderDialog_data() { PageShots::addRows(); }
    void renderDialog()
    {
        // The pictures are made on request: without an output folder the test is skipped.
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        Fixture f;
        // Has to follow the fixture, whose constructor sets English.
        setAppLocale(QLocale(QString::fromLatin1(PageShots::rowLocale())));
        const PageShots shots;
        // A server kind that can delete songs, so the tick is in the picture.
        f.useServer(MusicServerType::jellyfin);
        SongRow song = f.songs.at(0);
        song.title = QStringLiteral("A title long enough that it has to wrap onto a second line of the dialog, 晴天");
        // One song shows the long title in the question; three show the count, with the tick set.
        for (int count : {1, 3}) {
            DeleteLocalFilesController dialog(QList<SongRow>(count, song), f.env());
            if (count == 3)
                dialog.toggleDeleteOnServer();
            QmlTestView view({1000, 600});
            QVERIFY(view.load(QStringLiteral("Rectangle { anchors.fill: parent; color: AppTheme.background; "
                                             "DeleteLocalFilesDialog { anchors.centerIn: parent; width: 420; height: 300; "
                                             "controller: pageController } property QtObject pageController }"),
                              {{QStringLiteral("pageController"), QVariant::fromValue<QObject*>(&dialog)}}));
            // Lets the scene settle before the picture is taken.
            QTest::qWait(300);
            QVERIFY(view.savePng(shots.path(QStringLiteral("delete_local_files_%1").arg(count))));
        }
    }
};

QTEST_MAIN(TestDeleteLocalFiles)
#include "tst_delete_local_files.moc"
