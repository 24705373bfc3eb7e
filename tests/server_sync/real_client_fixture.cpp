/*
 * Brings the process to a first start with the real server clients registered, signs in through
 * the program's own sign-in model, and reads what a sync stored back with plain SQL. The
 * constructor opens the run before it loads the empty configuration; the destructor hands both
 * back.
 */
#include "real_client_fixture.h"

#include "server/jellyfin/register_media_browser_services.h"
#include "server/signin/sign_in.h"
#include "server/subsonic/subsonic_factories.h"
#include "support/run_task.h"

namespace velorin::test {

FirstStartFixture::FirstStartFixture()
{
    db = enterFreshRun(folder);
    registerSubsonicFamilyFactories();
    registerMediaBrowserServices();
    config = emptyTestConfiguration();
    musicServiceManager().loadConfig(*config);
}

FirstStartFixture::~FirstStartFixture()
{
    // Let go of the fixture's own reference before leaveFreshRun clears the program's. The
    // configuration is a member and dies after this body, when the manager already points at
    // another one.
    db.reset();
    leaveFreshRun();
}

qint64 FirstStartFixture::count(const QString& table) const
{
    return runTask(db->rawQuery(QStringLiteral("SELECT count(*) AS n FROM ") + table))
        .first()
        .value(QStringLiteral("n"))
        .toLongLong();
}

SqlRows FirstStartFixture::rows(const QString& sql) const { return runTask(db->rawQuery(sql)); }

QStringList FirstStartFixture::playlists(const QString& label, const QString& entry) const
{
    QStringList lists;
    for (const SqlRow& list : rows(QStringLiteral("SELECT _id, %1 AS label FROM song_list l ORDER BY label").arg(label))) {
        // The LEFT JOIN keeps an entry whose song is not in the mirror: a NULL becomes an empty
        // text, so a list can read "Mix: a,,c".
        QStringList entries;
        for (const SqlRow& row : rows(QStringLiteral("SELECT %1 AS entry FROM song_list_relation r LEFT JOIN song s"
                                                     " ON s._id = r.song_id WHERE r.song_list_id = '%2' ORDER BY r.list_index")
                                          .arg(entry, list.value(QStringLiteral("_id")).toString())))
            entries << row.value(QStringLiteral("entry")).toString();
        lists << list.value(QStringLiteral("label")).toString() + QStringLiteral(": ") + entries.join(QLatin1Char(','));
    }
    return lists;
}

bool signInTo(MusicServerType kind, const QString& address, const QString& username, const QString& password)
{
    SignInModel model;
    model.serverType = kind;
    SignInArgs args;
    args.address = address;
    args.username = username;
    args.password = password;
    runTask(signIn(model, args), 30000);
    // Success is read from the model's state, not from the finished task.
    return model.loginState() == LoginState::success;
}

} // namespace velorin::test
