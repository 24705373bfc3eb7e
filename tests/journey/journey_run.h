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
    // where the run starts offline, the window says so until the network is back.
    void nextRun();

private:
    // The steps; each records its failure with QVERIFY, and the runs stop at the first failed one.
    void serverChooserShows();
    void signIn();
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

    QString shot(const QString& name);
    QString barText(const char* objectName) const;
    QStringList visibleSongTitles() const;
    QQuickItem* visibleText(const QString& text) const;
    QQuickItem* visibleSongTitle(const QString& text) const;

    QString m_folder;
    JourneyServer m_server;
    std::unique_ptr<ProgramInProcess> m_program;
    QStringList m_taskTexts;  // every text the sidebar's background-task line showed
    QString m_played;         // the title left playing
    qint64 m_pausedAtMs = -1;
};

} // namespace velorin::test
