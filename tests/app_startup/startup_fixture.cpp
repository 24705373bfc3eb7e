/*
 * Gives the startup tests a fresh process state and some material to start with: stored
 * preferences, songs in the database and a playable tone. The constructor resets the global
 * settings and the app globals before it opens the preferences in the fixture's own folder, and
 * the destructor detaches the database and closes them again. Songs are saved through the app's
 * current database, so one must be set before storeSongs() is called.
 */
#include "startup_fixture.h"

#include "app/startup/app_globals.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "settings/settings_store.h"
#include "support/run_task.h"

#include <QDir>
#include <QProcess>
#include <QUrl>

namespace velorin::test {

StartupFixture::StartupFixture()
{
    GlobalSettings::instance().reset();
    appGlobals() = AppGlobals();
    PreferenceStore::instance().open(preferencesPath());
}

StartupFixture::~StartupFixture()
{
    // Lets pending events run while the database and the preferences are still open.
    processEvents(50);
    GlobalSettings::instance().savePlayQueue = {};
    setAppDatabase(nullptr);
    PreferenceStore::instance().close();
}

QString StartupFixture::preferencesPath() const
{
    return QDir(folder.support()).filePath(QStringLiteral("preferences.json"));
}

void StartupFixture::store(const QString& key, const QJsonObject& json)
{
    storeJsonObject(key, json);
}

// Saves n songs with the ids "0" to n-1, alike except for id and title; for n = 2 these are "Song
// 0" and "Song 1".
QList<SongRow> storeSongs(int n)
{
    QList<SongRow> rows;
    for (int i = 0; i < n; ++i) {
        Song song;
        song.serverType = QStringLiteral("subsonic");
        song.serverId = QStringLiteral("S1");
        song.sectionId = QStringLiteral("default");
        song.id = QString::number(i);
        song.title = QStringLiteral("Song ") + song.id;
        song.album = QStringLiteral("Album");
        song.artists = {QStringLiteral("A")};
        song.artistIds = {QStringLiteral("1")};
        song.albumId = QStringLiteral("al1");
        song.type = QStringLiteral("music");
        song.duration = 120;
        SongRow row(song);
        row.local = LocalSongRow();
        // The local part takes the row's own key as its id, which ties the two together.
        row.local->id = row.rowKey;
        rows << row;
    }
    runTask(saveSongs(rows));
    return rows;
}

// Every item gets the same file, whichever song it is; opened keeps the ids in the order they were
// asked for.
MediaItem FileProxy::mediaForItem(const QueueItem& item)
{
    opened << item.itemId;
    return {QUrl::fromLocalFile(m_path).toString(), {}, {}};
}

// Needs the sox program. Returns false when it cannot be started, takes longer than 30 seconds,
// crashes or exits with an error.
bool writeTone(const QString& path, double seconds)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"),
                                      QStringLiteral("-c"), QStringLiteral("1"), path, QStringLiteral("synth"),
                                      QString::number(seconds), QStringLiteral("sine"), QStringLiteral("440")});
    return sox.waitForFinished(30000) && sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0;
}

} // namespace velorin::test
