#pragma once

#include "base/event_bus.h"
#include "pages/library_tools/duplicate_entries.h"
#include "settings/server_enums.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velorin {

// What the duplicate detail page reads and calls; the defaults are the program's own.
struct DuplicateDetailEnvironment {
    // The current server's id; empty without one.
    std::function<QString()> serverId;
    std::function<std::optional<MusicServerType>()> serverKind;
    std::function<QCoro::Task<QList<SongRow>>(QStringList itemIds, QString serverId)> songsByItemIds;
    std::function<QCoro::Task<qint64>(QString rowKey)> playlistCount;
    std::function<void(const QString&)> copy;
    std::function<QCoro::Task<>(QString rowKey)> play;
    // Opens the "Add to" sheet for the song and returns once it has closed.
    std::function<QCoro::Task<>(QString itemId)> addToPlaylist;
    // Opens the delete-songs confirmation for the song (its row key).
    std::function<QCoro::Task<>(QString rowKey)> openDeletePanel;
    std::function<void(const QString& location)> push;
    EventBus* bus = nullptr;

    static DuplicateDetailEnvironment programDefaults();
};
DuplicateDetailEnvironment& duplicateDetailEnvironment();

// "/duplicate_detail?songIds=": every copy of one song with its reasons for being kept, the
// command that deletes its file, and the copy's actions.
class DuplicateDetailController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList songIds READ songIds WRITE setSongIds NOTIFY songIdsChanged)
    // Per entry: title, timeText, reasons, hasPath, copyable, command with the differing run
    // (markStart, markLength), pathText (a path shown as text only), copied.
    Q_PROPERTY(QVariantList entries READ entryViews NOTIFY entriesChanged)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY entriesChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString reminder READ reminder CONSTANT)
public:
    explicit DuplicateDetailController(QObject* parent = nullptr);
    DuplicateDetailController(DuplicateDetailEnvironment env, QObject* parent = nullptr);

    QStringList songIds() const { return m_songIds; }
    void setSongIds(const QStringList& ids);
    const QList<DuplicateEntry>& entries() const { return m_entries; }
    QVariantList entryViews() const;
    bool canDelete() const;
    static QString title();
    static QString reminder();
    // The command shown for an entry: empty without a path.
    static QString commandOf(const DuplicateEntry& entry);

    Q_INVOKABLE void start();
    QCoro::Task<> loadDuplicateSongs();
    Q_INVOKABLE void copyDeleteCommand(int index);
    Q_INVOKABLE void playDuplicateSong(int index);
    Q_INVOKABLE void addDuplicateSongToPlaylist(int index);
    Q_INVOKABLE void deleteDuplicateSong(int index);
    Q_INVOKABLE void openDuplicateSongInfo(int index);

signals:
    void songIdsChanged();
    void entriesChanged();

private:
    DuplicateDetailEnvironment m_env;
    QStringList m_songIds;
    QList<DuplicateEntry> m_entries;
    QSet<QString> m_copied;   // row keys whose command was copied
    bool m_started = false;
    Subscription m_songsDeleted;
};

} // namespace velorin
