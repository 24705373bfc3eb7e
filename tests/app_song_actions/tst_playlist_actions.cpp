// Creating and renaming a playlist: the name goes to the server as typed, the songs only to a new
// playlist, the toast tells the outcome, and the playlist's sync is started but not waited for.
#include "app/song_actions/playlist_actions.h"
#include "components/popup/popup_layer_controller.h"
#include "model/app_localizations.h"
#include "server/music_service_manager.h"
#include "support/answer_gate.h"
#include "support/current_server_fixture.h"
#include "support/database_fixture.h"
#include "support/pending_answer.h"
#include "support/run_task.h"
#include "support/shown_messages.h"
#include "support/stub_music_service.h"

#include <QTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Creates "pl-new" when it may, takes every update, and holds the sync's reading of a playlist
// until the gate opens.
class PlaylistService : public StubMusicService {
public:
    using StubMusicService::StubMusicService;
    // Makes createPlaylist() answer with no id and updatePlaylist() with false. Both note the call
    // first, so a refused creation still shows up in created.
    bool refuse = false;
    QStringList created;
    QList<std::pair<QString, PlaylistUpdate>> updates;
    QStringList synced;   // the playlists the sync asked for
    // Holds getPlaylist() back, which lets a test see that the action finishes while the sync is
    // still waiting for its answer.
    AnswerGate gate;

    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override
    {
        created << name;
        if (refuse)
            co_return std::nullopt;
        co_return QStringLiteral("pl-new");
    }
    QCoro::Task<bool> updatePlaylist(QString id, PlaylistUpdate update) override
    {
        updates.append({id, update});
        co_return !refuse;
    }
    // Notes the id before waiting at the gate, so a test can see that the sync has begun while its
    // answer is held. Once let through it answers with no playlist.
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString id) override
    {
        synced << id;
        co_await gate.pass();
        co_return std::nullopt;
    }
};

} // namespace

class TestPlaylistActions : public QObject {
    Q_OBJECT

    std::unique_ptr<DatabaseFixture> fixture;
    std::unique_ptr<CurrentServerFixture> server;

    // The cast holds because init() makes the service through a factory that builds a
    // PlaylistService. Don't keep the reference past cleanup(), which drops the server.
    PlaylistService& client() { return static_cast<PlaylistService&>(*server->client()); }

private slots:
    void init()
    {
        // The expected toasts are compared as English text, so the language must not depend on the
        // machine.
        setAppLocale(QLocale(QLocale::English));
        fixture = std::make_unique<DatabaseFixture>();
        server = std::make_unique<CurrentServerFixture>([](ServerConfig& config, HttpClient* http) {
            return std::make_shared<PlaylistService>(MusicServerType::subsonic, config, http);
        });
        QVERIFY(server->client());
    }

    void cleanup()
    {
        // The gate opens first: a sync still suspended in getPlaylist() would otherwise be held
        // while the server and the database are taken down.
        client().gate.open();
        // The dialog layer is one instance for the whole program, so a dialog left open by a
        // failed row would be found open by the next one.
        CardDialogLayer::instance().hide();
        QVERIFY(waitUntil([] { return !CardDialogLayer::instance().isVisible(); }));
        server.reset();
        fixture.reset();
    }

    void createOrRename_data()
    {
        QTest::addColumn<QString>("playlistId");   // empty: create
        QTest::addColumn<QStringList>("songs");
        QTest::addColumn<QVariant>("answer");      // what the dialog gives; invalid: dismissed
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<QStringList>("updated");  // id, then the new name or the songs added
        QTest::addColumn<QString>("told");
        const QString ok = QStringLiteral("Operation successful");
        QTest::newRow("create, the name as typed")
            << QString() << QStringList{} << QVariant(QStringLiteral(" Road Trip ")) << false << QStringList{" Road Trip "}
            << QStringList{} << ok;
        QTest::newRow("create with songs") << QString() << QStringList{"a", "b"} << QVariant(QStringLiteral("Mix")) << false
                                           << QStringList{"Mix"} << QStringList{"pl-new", "a", "b"} << ok;
        // The song "a" is passed in but must not turn up in updated: a rename sends the id and the
        // new name only.
        QTest::newRow("rename: the songs are not added")
            << QStringLiteral("pl-1") << QStringList{"a"} << QVariant(QStringLiteral("Night Drive")) << false << QStringList{}
            << QStringList{"pl-1", "Night Drive"} << ok;
        QTest::newRow("the server refuses") << QString() << QStringList{} << QVariant(QStringLiteral("Mix")) << true
                                            << QStringList{"Mix"} << QStringList{} << QStringLiteral("Operation failed");
        QTest::newRow("dismissed: nothing asked, nothing said")
            << QStringLiteral("pl-1") << QStringList{} << QVariant() << false << QStringList{} << QStringList{} << QString();
    }

    void createOrRename()
    {
        QFETCH(QString, playlistId);
        QFETCH(QStringList, songs);
        QFETCH(QVariant, answer);
        QFETCH(bool, refuse);
        QFETCH(QStringList, created);
        QFETCH(QStringList, updated);
        QFETCH(QString, told);
        client().refuse = refuse;
        // Set before the action starts, so that the sync it launches cannot slip through.
        client().gate.holding = true;
        const ShownMessages shown;
        CardDialogLayer& layer = CardDialogLayer::instance();
        // Started without waiting for its result, because it stays suspended until the dialog is
        // answered further down.
        auto run = startAnswer(createOrRenamePlaylist({}, playlistId, songs));
        QVERIFY(waitUntil([&] { return layer.isOpen(); }));
        if (answer.isValid())
            layer.hide(answer);
        else
            layer.hide();
        // done while the playlist's sync is still out
        QVERIFY(waitUntil([&] { return run.done(); }, 5000));
        // True only when something was told and the server did not refuse. A dismissed dialog
        // tells nothing and gives false, a refusal tells "Operation failed" and gives false too.
        QCOMPARE(run.value(), !told.isEmpty() && !refuse);
        QCOMPARE(client().created, created);
        // Flattens the updates into one list to compare: creating "Mix" with two songs gives
        // "pl-new", "a", "b", and renaming gives "pl-1", "Night Drive".
        QStringList calls;
        for (const auto& [id, update] : std::as_const(client().updates)) {
            calls << id;
            if (update.name)
                calls << *update.name;
            calls << update.songIdsToAdd;
        }
        QCOMPARE(calls, updated);
        QCOMPARE(shown.texts, told.isEmpty() ? QStringList{} : QStringList{told});
        // After a success the sync must ask for the new playlist's id when creating and for the
        // given id when renaming; after a failure or a dismissal it must ask for nothing.
        const QString synced = run.value() ? (playlistId.isEmpty() ? QStringLiteral("pl-new") : playlistId) : QString();
        // The sync runs apart from the action and may ask a little later, hence the wait. value(0)
        // is an empty string while nothing has been asked, and when no sync is expected the wait
        // ends at once.
        QVERIFY(waitUntil([&] { return client().synced.value(0) == synced || synced.isEmpty(); }));
        QCOMPARE(client().synced, synced.isEmpty() ? QStringList{} : QStringList{synced});
    }
};

QTEST_MAIN(TestPlaylistActions)
#include "tst_playlist_actions.moc"
