// An m3u import killed while it adds its songs, in a process that starts the program as its
// executable does, and the program started again over the same profile: the next start finishes
// the playlist on the server, to every song once in the file's order, and says so only once the
// mirror holds the playlist as the server does (the start's own synchronisation read it before
// the rest was added), or tells the person that the playlist is incomplete when the server no
// longer holds it as the import left it.
#include "integration_supysonic/supysonic_server.h"
#include "journey/program_in_process.h"
#include "server_sync/generated_library.h"

#include "app/playlist_files/m3u_import_record.h"
#include "base/app_paths.h"
#include "base/task.h"
#include "components/toast/toast_center.h"
#include "database/schema.h"
#include "settings/secret_box.h"
#include "settings/settings_store.h"
#include "support/answer_gate.h"
#include "support/file_dialog_answer.h"
#include "support/run_task.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kRoleArgument = QStringLiteral("--role");
const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("pw");
const QString kPlaylistId = QStringLiteral("6f1e2d3c-4b5a-4978-8a6b-00000000beef");
constexpr int kSongs = 600;
// The import is cut once the server has taken this many songs, with its answer to that request
// held back: the request took effect, and the program never heard of it.
constexpr int kCutAfter = 200;

std::shared_ptr<GeneratedLibrary> library()
{
    auto generated = std::make_shared<GeneratedLibrary>();
    generated->songs = kSongs;
    generated->artists = 20;
    generated->playlists = 0;
    generated->realServerShapes = true;   // ids of 36 characters, as real servers give
    return generated;
}

// The file the user picks: every song by its path, in an order of its own.
QByteArray m3uFile(const GeneratedLibrary& songs, QStringList* ids)
{
    QByteArray text = "#EXTM3U\n#PLAYLIST:Road\n";
    for (int i = 0; i < kSongs; ++i) {
        const int n = (i * 7) % kSongs;
        const int album = songs.albumOf(n);
        const QByteArray artist = generated::artistName(songs, songs.artistOfAlbum(album));
        text += "#EXTINF:215," + artist + " - " + generated::songTitle(songs, n) + "\n" + artist + "/"
            + generated::albumName(songs, album) + "/" + QByteArray::number(n) + ".mp3\n";
        *ids << QString::fromLatin1(generated::idOf(songs, "s", n));
    }
    return text;
}

// The one playlist the import makes, as the server keeps it.
struct ServerPlaylist {
    bool exists = false;
    QString name;
    QStringList songs;
    int updateRequests = 0;
    bool cut = false;   // the request past kCutAfter came, and its answer is held
    // The next start: its reads of the playlist, and whether it has begun adding the rest.
    bool nextStart = false;
    int reads = 0;
    bool adding = false;
};

// What the next start's answers wait for: the rest of the songs waits until the start's own
// synchronisation has read the playlist, and that read, answered as the playlist stood then,
// until the rest has come.
struct NextStartGates {
    std::shared_ptr<AnswerGate> additions = std::make_shared<AnswerGate>();
    std::shared_ptr<AnswerGate> staleRead = std::make_shared<AnswerGate>();
};

void servePlaylist(FakeSubsonicServer& server, std::shared_ptr<const GeneratedLibrary> songs, std::shared_ptr<ServerPlaylist> list,
                   std::shared_ptr<AnswerGate> cut, NextStartGates next)
{
    auto element = [songs, list](bool entries) {
        QByteArray xml = "<playlist id=\"" + kPlaylistId.toLatin1() + "\" name=\"" + list->name.toHtmlEscaped().toUtf8()
            + "\" owner=\"ann\" public=\"false\" songCount=\"" + QByteArray::number(list->songs.size())
            + "\" duration=\"0\" created=\"2020-01-01T00:00:00Z\" changed=\"2020-01-02T00:00:00Z\"";
        if (!entries)
            return xml + "/>";
        xml += ">";
        for (const QString& id : std::as_const(list->songs))
            xml += generated::songElement(*songs, generated::numberOf(id), "entry");
        return xml + "</playlist>";
    };
    server.answer(QStringLiteral("createPlaylist"), [list, element](const RecordedRequest& request) {
        list->exists = true;
        list->name = request.query(QStringLiteral("name"));
        return element(true);
    });
    server.answer(QStringLiteral("getPlaylists"), [list, element](const RecordedRequest&) {
        return "<playlists>" + (list->exists ? element(false) : QByteArray()) + "</playlists>";
    });
    server.reply(QStringLiteral("getPlaylist"), [&server, list, element, next](const RecordedRequest&) {
        ++list->reads;
        FakeReply answer = server.okEnvelope(element(true), false);
        // a read while the rest is being added is the synchronisation's (the finishing step reads
        // before it adds): the rest goes on, and this answer waits for it
        if (list->nextStart && list->adding && list->songs.size() < kSongs) {
            next.staleRead->holding = true;
            answer.heldBy(next.staleRead);
            next.additions->open();
        }
        return answer;
    });
    server.answer(QStringLiteral("updatePlaylist"), [&server, list, cut, next](const RecordedRequest& request) {
        ++list->updateRequests;
        if (list->nextStart && !list->adding) {
            list->adding = true;
            // the synchronisation read the playlist already: nothing to wait for
            if (list->reads >= 2)
                next.additions->open();
        }
        // the ids come in the query or in a form body
        list->songs += request.queryValues(QStringLiteral("songIdToAdd"));
        for (const auto& [key, value] : request.formItems())
            if (key == QLatin1String("songIdToAdd"))
                list->songs << value;
        if (!list->cut && list->songs.size() >= kCutAfter) {
            list->cut = true;
            cut->holding = true;
            server.hold(QStringLiteral("updatePlaylist"), cut);
        }
        if (list->nextStart && list->songs.size() >= kSongs)
            next.staleRead->open();
        return QByteArray();
    });
}

QString recordPathIn(const QString& root)
{
    return QDir(root).filePath(QStringLiteral("support/m3u_import.json"));
}

// ---- the program's side, in a process of its own ----

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// The program on the profile under `root`, started as the executable starts it.
std::unique_ptr<ProgramInProcess> startProgram(const QString& root, const QString& serverUrl)
{
    QStandardPaths::setTestModeEnabled(true);
    AppPaths::setRootOverride(root);
    auto program = std::make_unique<ProgramInProcess>();
    if (!serverUrl.isEmpty()) {
        runTask(SecretBox::instance().open());
        storeJsonObject(QStringLiteral("music_server"), SupysonicServer::musicServerRecord(serverUrl, kUser, kPassword));
    }
    if (!program->start())
        return nullptr;
    return program;
}

// The playlist as the mirror holds it: its entries and its song count.
QCoro::Task<QByteArray> mirroredPlaylist()
{
    const SqlRows rows = co_await appDatabase()->rawQuery(
        QStringLiteral("SELECT (SELECT count(*) FROM song_list_relation r JOIN song_list l ON r.song_list_id = l._id "
                       "WHERE l.item_id = ?) AS entries, (SELECT songCount FROM song_list WHERE item_id = ?) AS count"),
        {kPlaylistId, kPlaylistId});
    co_return QByteArray::number(rows.first().value("entries").toLongLong()) + " entries, count "
        + QByteArray::number(rows.first().value("count").toLongLong());
}

qint64 storedSongs()
{
    if (!appDatabase())
        return -1;
    return runTask(appDatabase()->rawQuery(QStringLiteral("SELECT count(*) AS n FROM song"))).first().value("n").toLongLong();
}

// The first start: signs in, syncs the library, and imports the file from the sidebar's
// playlist menu; it runs until the test ends it.
int runImport(const QString& root, const QString& serverUrl, const QString& file)
{
    const std::unique_ptr<ProgramInProcess> program = startProgram(root, serverUrl);
    if (!program)
        return 2;
    if (!waitUntil([] { return storedSongs() == kSongs; }, 180000)) {
        say("the library was not synced: " + QByteArray::number(storedSongs()));
        return 3;
    }
    FileDialogAnswer answer([file](QFileDialog&) { return file; });
    if (!program->driver.clickWhenShown(QStringLiteral("playlistMenuButton"), 30000)
        || !program->driver.clickWhenShown(QStringLiteral("playlistMenuItem_import"), 30000)
        || !waitUntil([&] { return answer.answered(); }, 30000))
        return 4;
    say("importing");
    waitUntil([] { return false; }, 240000);
    return 5;
}

// The next start: says what the window showed ("toast:", "notice:") once the import's record
// is gone and the program has told something, and what the mirror held as the toast came
// ("mirror:"), then ends.
int runNextStart(const QString& root)
{
    QStringList toasts;
    std::optional<QByteArray> mirrored;
    NotificationList* list = ToastCenter::instance().notifications();
    QObject::connect(list, &QAbstractItemModel::rowsInserted, [&toasts, &mirrored, list](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row) {
            toasts << list->data(list->index(row), NotificationList::MessageRole).toString();
            // read behind every write asked for before the toast
            if (toasts.last().contains(QStringLiteral("interrupted")))
                spawn([](std::optional<QByteArray>* into) -> QCoro::Task<> { *into = co_await mirroredPlaylist(); }(&mirrored),
                      QStringLiteral("mirror"));
        }
    });
    const std::unique_ptr<ProgramInProcess> program = startProgram(root, {});
    if (!program)
        return 2;
    QString notice;
    const bool told = waitUntil([&] {
        notice = program->driver.shownText(QStringLiteral("confirmDialogMessage"));
        return !QFile::exists(m3uImportRecordPath()) && (!notice.isEmpty() || !toasts.filter(QStringLiteral("interrupted")).isEmpty());
    }, 180000);
    if (told && !toasts.filter(QStringLiteral("interrupted")).isEmpty())
        waitUntil([&] { return mirrored.has_value(); }, 30000);
    for (const QString& toast : std::as_const(toasts))
        say("toast:" + toast.toUtf8());
    if (mirrored)
        say("mirror:" + *mirrored);
    if (!notice.isEmpty())
        say("notice:" + notice.toUtf8());
    if (told && !notice.isEmpty() && !program->driver.clickWhenShown(QStringLiteral("confirmButton")))
        return 4;
    return told ? 0 : 3;
}

} // namespace

class TestInterruptedImport : public QObject {
    Q_OBJECT

    // This binary again, as one start of the program on `root`.
    static std::unique_ptr<QProcess> startChild(const QStringList& arguments)
    {
        auto child = std::make_unique<QProcess>();
        child->setProgram(QCoreApplication::applicationFilePath());
        child->setArguments(QStringList{kRoleArgument} + arguments);
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start();
        return child;
    }

private slots:
    void killedImportIsFinishedOrToldAtTheNextStart_data()
    {
        QTest::addColumn<bool>("playlistKept");
        QTest::newRow("the server keeps the playlist as the import left it") << true;
        QTest::newRow("the playlist was deleted meanwhile") << false;
    }

    void killedImportIsFinishedOrToldAtTheNextStart()
    {
        QFETCH(bool, playlistKept);
        QTemporaryDir root;
        const std::shared_ptr<GeneratedLibrary> songs = library();
        FakeSubsonicServer server(kUser, kPassword, QStringLiteral("Velorin"));
        serveGeneratedLibrary(server, songs);
        auto playlist = std::make_shared<ServerPlaylist>();
        auto cut = std::make_shared<AnswerGate>();
        NextStartGates gates;
        servePlaylist(server, songs, playlist, cut, gates);
        QStringList expected;
        const QString file = QDir(root.path()).filePath(QStringLiteral("road.m3u8"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(m3uFile(*songs, &expected));
        }

        // ---- the first start, killed while its import adds the songs ----
        std::unique_ptr<QProcess> first = startChild({QStringLiteral("import"), root.path(), server.baseUrl(), file});
        QVERIFY(first->waitForStarted(10000));
        const bool cutReached = waitUntil([&] { return playlist->cut || first->state() == QProcess::NotRunning; }, 280000);
        first->kill();
        QVERIFY(first->state() == QProcess::NotRunning || first->waitForFinished(15000));
        QByteArray said = first->readAllStandardOutput();
        QVERIFY2(cutReached && playlist->cut, said.constData());
        QCOMPARE(playlist->name, QStringLiteral("Road"));
        QVERIFY2(playlist->songs.size() >= kCutAfter && playlist->songs.size() < kSongs, qPrintable(QString::number(playlist->songs.size())));
        QCOMPARE(playlist->songs, expected.mid(0, playlist->songs.size()));
        // what the next start needs was left in the profile
        QVERIFY(QFile::exists(recordPathIn(root.path())));

        if (!playlistKept) {
            playlist->exists = false;
            server.fail(QStringLiteral("getPlaylist"), 70, QStringLiteral("Playlist not found"));
        }
        cut->open();
        gates.additions->holding = true;
        server.hold(QStringLiteral("updatePlaylist"), gates.additions);
        playlist->reads = 0;
        playlist->nextStart = true;
        const int requestsBefore = playlist->updateRequests;
        const qsizetype songsBefore = playlist->songs.size();

        // ---- the next start over the same profile ----
        std::unique_ptr<QProcess> next = startChild({QStringLiteral("next"), root.path()});
        QVERIFY(next->waitForStarted(10000));
        const bool ended = waitUntil([&] { return next->state() == QProcess::NotRunning; }, 280000);
        if (!ended) {
            next->kill();
            next->waitForFinished(15000);
        }
        said = next->readAllStandardOutput();
        QVERIFY2(ended && next->exitStatus() == QProcess::NormalExit && next->exitCode() == 0,
                 qPrintable(QString::number(next->exitCode()) + QLatin1Char(' ') + QString::fromUtf8(said)));
        QVERIFY(!QFile::exists(recordPathIn(root.path())));
        if (playlistKept) {
            // every song once, in the file's order: the cut request's songs were not sent again
            QCOMPARE(playlist->songs, expected);
            QVERIFY2(said.contains("toast:The interrupted import into \"Road\" is finished\n"), said.constData());
            QVERIFY2(!said.contains("notice:"), said.constData());
            // the start's synchronisation read the playlist while the rest was added
            QVERIFY2(playlist->reads >= 2, said.constData());
            QVERIFY2(said.contains("mirror:" + QByteArray::number(kSongs) + " entries, count " + QByteArray::number(kSongs) + "\n"),
                     said.constData());
        } else {
            QCOMPARE(playlist->updateRequests, requestsBefore);
            QCOMPARE(playlist->songs.size(), songsBefore);
            QVERIFY2(said.contains("notice:The import into the playlist \"Road\" was interrupted and could not be finished: the "
                                   "playlist is incomplete.\n"),
                     said.constData());
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 4 && args.at(1) == kRoleArgument) {
        if (args.at(2) == QLatin1String("import") && args.size() >= 6)
            return runImport(args.at(3), args.at(4), args.at(5));
        if (args.at(2) == QLatin1String("next"))
            return runNextStart(args.at(3));
        return 64;
    }
    TestInterruptedImport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interrupted_import.moc"
