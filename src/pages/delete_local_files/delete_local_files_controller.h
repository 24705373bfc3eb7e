#pragma once

#include "database/song_row.h"
#include "settings/server_enums.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

class MusicService;

// Whether "Delete File" may also delete the songs on a server of this kind (Jellyfin, Emby, Plex).
bool deletesOnServer(MusicServerType kind);

// What the delete-local-files dialog reaches; the defaults are the program's own.
struct DeleteLocalFilesEnvironment {
    // The current server's client; none without a current server.
    std::function<std::shared_ptr<MusicService>()> server;
    std::function<bool()> networkUsable;
    // The `_id` of the player's current item; none while nothing plays.
    std::function<std::optional<QString>()> playingSongKey;
    // Loads the current item again (from the server, once its file is gone).
    std::function<void()> reloadPlayingSong;
    // The folders files may be deleted from.
    std::function<QStringList()> ownFolders;
    std::function<void()> close;
    std::function<void()> showLoading;
    std::function<void()> hideLoading;
    std::function<void(const QString&)> showSuccess;
    std::function<void(const QString&)> showError;
    std::function<void(const QString&)> showPlain;

    static DeleteLocalFilesEnvironment programDefaults();
};

// "Delete File" for a list of songs: removes their downloaded or cached files and, on a server
// that can delete songs and when asked, the songs on the server and their rows here.
class DeleteLocalFilesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The songs, as SongRow values; the dialog sets them when it is made.
    Q_PROPERTY(QVariantList songs READ songsVariant WRITE setSongsVariant NOTIFY songsChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString question READ question NOTIFY songsChanged)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(QString serverOptionText READ serverOptionText CONSTANT)
    // Only Jellyfin, Emby and Plex delete songs on the server.
    Q_PROPERTY(bool serverOptionShown READ serverOptionShown NOTIFY songsChanged)
    Q_PROPERTY(bool deleteOnServer READ deleteOnServer NOTIFY deleteOnServerChanged)
public:
    explicit DeleteLocalFilesController(QObject* parent = nullptr);
    DeleteLocalFilesController(QList<SongRow> songs, DeleteLocalFilesEnvironment environment, QObject* parent = nullptr);

    static QString title();
    QString question() const;
    static QString confirmText();
    static QString serverOptionText();
    bool serverOptionShown() const;
    bool deleteOnServer() const { return m_deleteOnServer; }
    const QList<SongRow>& songs() const { return m_songs; }
    QVariantList songsVariant() const;
    void setSongsVariant(const QVariantList& songs);

    Q_INVOKABLE void toggleDeleteOnServer();
    // "Confirm": refused while offline when the server is asked too, else closes and deletes.
    Q_INVOKABLE void confirm();
    // The deletion itself; true when it went through.
    QCoro::Task<bool> deleteDownloadedSong();

signals:
    void songsChanged();
    void deleteOnServerChanged();

private:
    QList<SongRow> m_songs;
    DeleteLocalFilesEnvironment m_env;
    bool m_deleteOnServer = false;
};

// Opens the dialog in the popup layer for `songs` (rows read from the database, so each has
// its `_id`); song menus, the full-screen player and song lists call it.
void showDeleteLocalFilesDialog(QList<SongRow> songs);
// The same, returning once the dialog has closed.
QCoro::Task<> openDeleteLocalFilesDialog(QList<SongRow> songs);

} // namespace velorin
