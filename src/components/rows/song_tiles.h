#pragma once

#include "components/rows/song_tile_look.h"
#include "database/folder_row.h"
#include "player/page_info.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The rules of the shared rows for QML: what a row shows and what a tap does. Models that hold
// SongRows call describeSongTile themselves; a list built in QML hands its song as a map.
class SongTiles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Offline mode as a binding can follow it: a list passes it in its row context so that its
    // rows are described again when it changes.
    Q_PROPERTY(bool offlineMode READ offlineMode NOTIFY offlineModeChanged)
public:
    explicit SongTiles(QObject* parent = nullptr);
    static bool offlineMode();

    // `song`: title, artists (list), album, duration, size, suffix, bitRate, playCount, starred
    // (bool), track, discNumber, cachedFilePath, cacheFileSize, cacheFileSuffix, plus the row's key
    // fields (rowKey, serverType, serverId, sectionId, id) for the offline file check.
    // `context`: the keys of SongTileContext (indexText, isCurrent, isPlaying, selecting,
    // showStarred, inAlbum, inLocalList, offlineMode); TV mode and power save are read here, and
    // offline mode too when the context does not carry it.
    Q_INVOKABLE static velorin::SongTileLook lookFor(const QVariantMap& song, const QVariantMap& context,
                                                     bool selected = false);
    // With the double-click-to-play setting in force.
    Q_INVOKABLE static bool tapResponds(bool doubleTap, bool selecting, bool available, bool onCheckBox = false);
    Q_INVOKABLE static bool doubleClickToPlay();
    // Opens the folder's song list (route "songs").
    Q_INVOKABLE static void openFolder(const QString& folderId, const QString& folderName);

    static SongRow songFromMap(const QVariantMap& song);
    static SongTileContext contextFromMap(const QVariantMap& context);

signals:
    void offlineModeChanged();
};

// The song list of a folder: type "folder", the folder's name as title, its id.
PageInfo folderPageInfo(const QString& folderId, const QString& folderName);

} // namespace velorin
