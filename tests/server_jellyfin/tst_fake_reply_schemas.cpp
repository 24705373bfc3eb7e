/*
 * Drives a signed-in client through the calls that read and edit a library, then has a Python
 * script check the recorded JSON against named models. Replies come from the fake's log and
 * request bodies from its HTTP record; schemaOf() picks the model for a reply by its method and
 * path. Each chosen body becomes a numbered file in a temporary folder, and the script gets the
 * list of models and files on its standard input. The run passes when the script exits with 0 and
 * prints nothing on standard output.
 */
#include "media_browser_fixture.h"

#include "support/run_task.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// The published model of a JSON body by its call, or "" for calls without one.
QString schemaOf(const QByteArray& method, const QString& path, const QByteArray& body)
{
    // Matches one item, such as /Items/s1 or /Users/u1/Items/s1. The list paths /Users/u1/Items
    // and /Playlists/p1/Items don't match and fall through to the query result below.
    static const QRegularExpression item(QStringLiteral("^(/Users/[^/]+)?/Items/[^/]+$"));
    // A body that starts with neither an object nor an array, such as plain text or HTML, has no
    // model to check.
    if (body.isEmpty() || !body.trimmed().startsWith('{') && !body.trimmed().startsWith('['))
        return {};
    if (path == QLatin1String("/Users/AuthenticateByName"))
        return QStringLiteral("AuthenticationResult");
    if (path == QLatin1String("/System/Info"))
        return QStringLiteral("SystemInfo");
    if (path == QLatin1String("/ScheduledTasks"))
        return QStringLiteral("TaskInfo[]");
    if (path.endsWith(QLatin1String("/Lyrics")))
        return QStringLiteral("LyricDto");
    if (method == "POST" && path == QLatin1String("/Playlists"))
        return QStringLiteral("PlaylistCreationResult");
    if (path.contains(QLatin1String("/FavoriteItems/")))
        return QStringLiteral("UserItemDataDto");
    if (method == "GET" && item.match(path).hasMatch())
        return QStringLiteral("BaseItemDto");
    // Takes the remaining GET replies for item lists, so a GET that answers in another shape needs
    // its own branch above this one.
    if (method == "GET")
        return QStringLiteral("BaseItemDtoQueryResult");
    return {};
}

} // namespace

// The fake's answers, and the bodies the client sends, hold to the published JSON models.
class TestFakeReplySchemas : public QObject {
    Q_OBJECT

    std::unique_ptr<MediaBrowserFixture> m_fixture;

private slots:
    void initTestCase()
    {
        // A failure in initTestCase() keeps Qt Test from running the test functions, so a missing
        // interpreter is reported once.
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QFAIL("python3 with python3-jsonschema is needed (tools/setup-deps)");
    }

    void cleanup() { verifyAndDrop(m_fixture); }

    void everyAnswerMatchesItsModel_data() { addKindRows(); }
    void everyAnswerMatchesItsModel()
    {
        QFETCH(bool, emby);
        m_fixture = std::make_unique<MediaBrowserFixture>(emby);
        auto& f = *m_fixture;
        f.fake.generateLibrary(12, 3, 2, 2);
        f.fake.scheduledTasks = QJsonArray{QJsonObject{{"Key", "RefreshLibrary"}, {"State", "Idle"},
                                                       {"LastExecutionResult",
                                                        QJsonObject{{"StartTimeUtc", "2024-03-05T10:00:00.0000000Z"},
                                                                    {"Status", "Completed"}}}}};
        f.fake.lyricLines = QJsonArray{QJsonObject{{"Text", "la"}, {"Start", 0}}};
        // Calls login() directly because signIn() would clear the recorded requests, and the
        // sign-in body is checked below.
        QVERIFY(runTask(f.client().login()));
        SongQuery songs;
        songs.pageSize = 5;
        runTask(f.client().getSongs(songs));
        runTask(f.client().getAlbums(AlbumQuery{}));
        runTask(f.client().getArtists());
        runTask(f.client().getPlaylists());
        runTask(f.client().getPlaylistSongs(QStringLiteral("p1"), 1, 5, {}));
        runTask(f.client().getSong(QStringLiteral("s1")));
        runTask(f.client().getServerInfo());
        runTask(f.client().createPlaylist(QStringLiteral("Road trip")));
        runTask(f.client().star(StarTarget{QStringLiteral("s1"), std::nullopt, std::nullopt}));
        if (!emby)
            runTask(f.client().getLyrics({"A", 1, std::nullopt, "s1", "T"}));

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QByteArray list;
        QSet<QString> models;
        int n = 0;
        // Adds a line such as "SystemInfo <folder>/3.json" to the list; the counter keeps file
        // names apart when several bodies share a model.
        const auto add = [&](const QString& schema, const QByteArray& json) {
            const QString file = folder.filePath(QStringLiteral("%1.json").arg(n++));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(json);
            list += schema.toUtf8() + ' ' + file.toUtf8() + '\n';
            models.insert(schema);
        };
        // Replies with a status of 300 or more are left out, since an error body doesn't follow
        // the model of its call.
        for (const MediaBrowserFake::SentReply& reply : f.fake.replies())
            if (const QString schema = schemaOf(reply.method, reply.path, reply.body); !schema.isEmpty() && reply.status < 300)
                add(schema, reply.body);
        // What the client sends has its model too.
        for (const RecordedRequest& request : f.fake.http().requests()) {
            // Emby is left out of the playlist check below because its client sends the new
            // playlist's fields in the query.
            if (request.path == QLatin1String("/Users/AuthenticateByName"))
                add(QStringLiteral("AuthenticateUserByName"), request.body);
            if (!emby && request.method == "POST" && request.path == QLatin1String("/Playlists"))
                add(QStringLiteral("CreatePlaylistDto"), request.body);
        }
        // Without this check a call that was not made, or a path schemaOf() no longer knows, would
        // shrink the list and still pass.
        for (const char* expected : {"AuthenticationResult", "SystemInfo", "BaseItemDto", "BaseItemDtoQueryResult",
                                     "PlaylistCreationResult", "AuthenticateUserByName"})
            QVERIFY2(models.contains(QLatin1String(expected)), expected);

        QProcess check;
        check.start(QStringLiteral("python3"), {QStringLiteral(VELORIN_TEST_FIXTURES "/protocols/check_json.py")});
        QVERIFY(check.waitForStarted(10000));
        check.write(list);
        // Ends the script's input; a reader that waits for the end of the list would otherwise
        // hang until the timeout below.
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(60000));
        const QString errors = QString::fromUtf8(check.readAllStandardError());
        // The exit code tells whether the script itself ran, with standard error as the reason;
        // mismatches arrive on standard output.
        QVERIFY2(check.exitCode() == 0, qPrintable(errors));
        const QString problems = QString::fromUtf8(check.readAllStandardOutput());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
};

QTEST_GUILESS_MAIN(TestFakeReplySchemas)
#include "tst_fake_reply_schemas.moc"
