#include "real_client_fixture.h"

#include "server/jellyfin/register_media_browser_services.h"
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

} // namespace velorin::test
