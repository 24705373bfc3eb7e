#pragma once

#include "database/album_row.h"
#include "database/artist_row.h"
#include "database/song_list_row.h"
#include "database/song_row.h"
#include "journey/program_in_process.h"
#include "support/qml_problems.h"

#include <QQuickItem>
#include <QString>
#include <QUrl>

#include <memory>

namespace velorin {
class AppRouter;
}

namespace velorin::test {

// The rows of the synced library that the walk builds its locations from.
struct WalkRows {
    QString serverId;
    QList<SongRow> songs;
    QList<AlbumRow> albums;
    QList<ArtistRow> artists;
    QList<SongListRow> playlists;

    SongRow song(const QString& title) const;
    AlbumRow album(const QString& title) const;
    ArtistRow artist(const QString& name) const;
    SongListRow playlist(const QString& name) const;
};

// The program started in this process on the profile the test wrote, its library synced, and
// what the walk and the dialog pass do with its window.
class WalkProgram {
public:
    WalkProgram();
    ~WalkProgram();

    // In the TV layout when `tv` (the stored setting, read at start as the program reads it),
    // with two downloads the user paused ("Paper Boats", "Third Light"). False with `error`
    // when the window or the library does not come.
    bool start(bool tv, QString* error);
    // Only the window, on the profile as it stands (a run after another), with "Play When
    // Launched" turned on when `autoPlay`: the library is not synced again.
    bool launch(bool tv, bool autoPlay, QString* error);

    WindowDriver& driver() { return m_program->driver; }
    QQuickWindow* window() const { return m_program->window(); }
    AppRouter& router() const;
    const WalkRows& rows() const { return m_rows; }

    // The page the route stack shows, and the QML file it was made from.
    QQuickItem* currentPage() const;
    static QUrl sourceOf(const QObject* item);
    // Waits (bounded) until the stack shows a page made from `source`.
    bool waitForPage(const QUrl& source, int timeoutMs = 30000);
    // The texts of the current page's visible items.
    QStringList pageTexts() const;
    // Waits until every one of `texts` shows in the window, below `root` (the window when null).
    bool waitForTexts(const QStringList& texts, QQuickItem* root = nullptr, int timeoutMs = 30000);
    // The first visible item below the window's content showing exactly `text`.
    QQuickItem* visibleText(const QString& text) const;

    void setDark(bool dark);
    // Back to "/" with every panel closed.
    void home();
    // Plays the song from its album's list as a user starts it, and pauses it.
    bool playAndPause(const AlbumRow& album, const QString& title, QString* error);

    // Made once the test runs: Qt Test puts its own message handler in place first.
    QmlProblems& problems() { return *m_problems; }

private:
    bool syncLibrary(QString* error);
    // Queues downloads of these songs that the user paused: the queue keeps them without
    // fetching. False when they are not stored.
    bool addPausedDownloads(const QStringList& titles);
    void loadRows();

    std::unique_ptr<QmlProblems> m_problems;
    std::unique_ptr<ProgramInProcess> m_program;
    WalkRows m_rows;
};

} // namespace velorin::test
