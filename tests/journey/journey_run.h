#pragma once

#include "journey_server.h"
#include "program_in_process.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace velorin::test {

// One start of the program in a process of its own, driven as a user drives it. The test
// process starts this binary again with kJourneyRunArgument <folder>; the folder holds
// "server.json" (the JourneyServer) and receives a screenshot of every step and "played.json"
// (the song left playing and its position), which the next start reads.
inline const QString kJourneyRunArgument = QStringLiteral("--journey-run");

class JourneyRun : public QObject {
    Q_OBJECT
public:
    explicit JourneyRun(QString folder);

private slots:
    void initTestCase();
    void cleanupTestCase();

    // An empty profile: sign in from the server chooser, wait for the library, browse, play,
    // pause, open the now-playing page and quit from the window.
    void firstRun();
    // The profile the first run left: no sign-in, the library and the last queue there at once;
    // where the run starts offline, the window says so until the network is back. With a second
    // server: then, with the first one down, download an album, add and switch to the second
    // server and quit.
    void nextRun();
    // After that switch: the album's downloads go on from their own server and every file
    // equals the server's.
    void switchedRun();

private:
    // The steps; each records its failure with QVERIFY, and the runs stop at the first failed one.
    void serverChooserShows();
    void signIn();
    void signInTo(const QString& kindEntry, const QString& url, const QString& username, const QString& password);
    void librarySyncs();
    void openSongs(int timeoutMs);
    void openAlbumsAndAnAlbum();
    void searchAccentedTitle();
    void playByClickingARow();
    void pauseFromThePlayerBar();
    void openNowPlaying();
    void serverGoneStopsPlayback();
    void quitFromTheWindow();
    void restoredQueueShows();
    void offlineUntilTheNetworkIsBack();
    void stopTheServer();
    void queueTheAlbumsDownload();
    void switchToTheOtherServer();
    void downloadsFinishFromTheirServer();

    QString shot(const QString& name);
    // Clicks the item of that name once the window shows it; false when it does not within 10 s.
    bool clickWhenShown(const QString& objectName);
    // The status line of each row of the download page, in order.
    QStringList downloadStatuses() const;
    QString barText(const char* objectName) const;
    QStringList visibleSongTitles() const;
    QQuickItem* visibleText(const QString& text) const;
    QQuickItem* visibleSongTitle(const QString& text) const;

    QString m_folder;
    JourneyServer m_server;
    std::unique_ptr<ProgramInProcess> m_program;
    QStringList m_taskTexts;  // every text the sidebar's background-task line showed since the last sign-in
    bool m_taskLineRecorded = false;
    QString m_played;         // the title left playing
    qint64 m_pausedAtMs = -1;
};

} // namespace velorin::test
