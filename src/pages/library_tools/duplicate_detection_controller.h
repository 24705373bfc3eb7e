#pragma once

#include "base/event_bus.h"
#include "database/artist_row.h"
#include "pages/library_tools/artist_song_finders.h"
#include "pages/library_tools/duplicate_group_list.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velorin {

// What the duplicate detection page reads and calls; the defaults are the program's own.
struct DuplicateDetectionEnvironment {
    std::function<std::shared_ptr<MusicService>()> currentServer;
    ArtistSongOutlinesReader artistSongs;
    std::function<void(const QString& location)> push;
    EventBus* bus = nullptr;

    static DuplicateDetectionEnvironment programDefaults();
};
DuplicateDetectionEnvironment& duplicateDetectionEnvironment();

// "/duplicate_detection": the artist's songs grouped by title, off the UI thread; a group opens
// its copies on "/duplicate_detail".
class DuplicateDetectionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant artist READ artistValue WRITE setArtistValue NOTIFY artistChanged)
    Q_PROPERTY(QAbstractItemModel* groups READ groups CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY groupsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY groupsChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    explicit DuplicateDetectionController(QObject* parent = nullptr);
    DuplicateDetectionController(DuplicateDetectionEnvironment env, QObject* parent = nullptr);

    QVariant artistValue() const { return QVariant::fromValue(m_artist); }
    void setArtistValue(const QVariant& value);
    void setArtist(ArtistRow artist) { m_artist = std::move(artist); }
    DuplicateGroupList* groups() const { return m_groups; }
    bool empty() const { return m_groups->rowCount() == 0; }
    bool loading() const { return m_loading; }
    static QString title();

    Q_INVOKABLE void start();
    QCoro::Task<> fetchArtistSongsByRating();
    // Marks the group opened and shows its copies.
    Q_INVOKABLE void openDuplicateDetail(int row);

signals:
    void artistChanged();
    void groupsChanged();

private:
    DuplicateDetectionEnvironment m_env;
    ArtistRow m_artist;
    DuplicateGroupList* m_groups;
    bool m_started = false;
    bool m_loading = false;
    Subscription m_songsDeleted;
};

} // namespace velorin
