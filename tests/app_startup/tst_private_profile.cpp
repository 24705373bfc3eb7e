/*
 * Checks that the profile's folders and files are open to their owner alone, and that a settings
 * file put aside as broken is named in the log. Each test creates a TempAppFolder before it asks
 * AppPaths for a folder, then opens the one shared PreferenceStore on a file inside it. The store
 * is closed again before that folder goes. The umask belongs to the whole process, so it is saved
 * before each test and put back after it.
 */
#include "app/startup/app_main.h"
#include "base/app_paths.h"
#include "base/private_folders.h"
#include "settings/preference_store.h"
#include "support/log_capture.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

using namespace velorin;
using namespace velorin::test;

namespace {

// On Unix, Qt reports the owner's bits a second time as User bits when the owner runs the test, so
// an exact comparison needs both groups. Together they stand for mode 0700.
const QFileDevice::Permissions kOwnerFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
const QFileDevice::Permissions kOwnerFile
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

} // namespace

class TestPrivateProfile : public QObject {
    Q_OBJECT

    mode_t m_umask = 022;

private slots:
    // Under 022 a new folder would come out as 0755 and a new file as 0644, so a private result
    // below cannot come from the caller's own umask.
    void init() { m_umask = ::umask(022); }
    void cleanup() { ::umask(m_umask); }

    // The profile's folders and what is written into them are the user's alone, also when an
    // earlier run left them open to others.
    void profileFoldersAndFilesAreTheUsersAlone()
    {
        TempAppFolder folder;
        const QFileDevice::Permissions open = kOwnerFolder | QFileDevice::ReadGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(AppPaths::supportFolder(), open));
        QVERIFY(QFile::setPermissions(AppPaths::temporaryFolder(), open));

        makeProfilePrivate();
        QCOMPARE(QFileInfo(AppPaths::supportFolder()).permissions(), kOwnerFolder);
        QCOMPARE(QFileInfo(AppPaths::temporaryFolder()).permissions(), kOwnerFolder);

        const QString path = QDir(AppPaths::supportFolder()).filePath(QStringLiteral("preferences.json"));
        PreferenceStore::instance().open(path);
        PreferenceStore::instance().setText(QStringLiteral("k"), QStringLiteral("v"));
        PreferenceStore::instance().flush();
        PreferenceStore::instance().close();
        QCOMPARE(QFileInfo(path).permissions(), kOwnerFile);
        // mkpath() is given no permissions here, so the 0700 expected next has to come from the
        // umask in force at this moment.
        QDir().mkpath(QDir(AppPaths::temporaryFolder()).filePath(QStringLiteral("vl_caches/songs")));
        QCOMPARE(QFileInfo(QDir(AppPaths::temporaryFolder()).filePath(QStringLiteral("vl_caches/songs"))).permissions(),
                 kOwnerFolder);
    }

    // The store opens before logging starts; its word that a broken file was set aside must
    // still reach the log once logging is up.
    void setAsideSettingsFileIsReportedOnceLoggingIsUp()
    {
        TempAppFolder folder;
        const QString path = QDir(AppPaths::supportFolder()).filePath(QStringLiteral("preferences.json"));
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{ not json");
        broken.close();
        PreferenceStore::instance().open(path);
        const QString backup = PreferenceStore::instance().backupPath();
        QVERIFY(!backup.isEmpty());

        LogCapture logs;  // logging starts after the store
        reportSetAsideSettingsFile();
        QVERIFY2(logs.messages(LogLevel::error).join('\n').contains(backup), qPrintable(logs.dump()));
        PreferenceStore::instance().close();
    }
};

QTEST_GUILESS_MAIN(TestPrivateProfile)
#include "tst_private_profile.moc"
