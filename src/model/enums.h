#pragma once

#include "model/enum_meta.h"

#include <QString>

namespace velorin {

// ---- Stored enumerations: the declaration order is the storage format (written as the index). ----

VELORIN_ENUM(SortType,
             addTimeAsc, addTimeDesc, nameAsc, nameDesc, artistAsc, artistDesc, random, albumAsc, albumDesc,
             starTimeAsc, starTimeDesc, publishTimeAsc, publishTimeDesc, playTimeAsc, playTimeDesc,
             playCountAsc, playCountDesc, ratingDesc, idAsc, idDesc)

VELORIN_ENUM(PlayMode, all, shuffle, one)

VELORIN_ENUM(DesktopLyricDisplayType, singleLine, doubleLine, singleLineWithTranslation)

VELORIN_ENUM(ThemeType, defaultTheme, lightTheme, darkTheme, systemTheme)

VELORIN_ENUM(MusicControllerStyle, color, blur)

VELORIN_ENUM(AlbumCoverStyle, circle, square)

VELORIN_ENUM(HomeSuggestionType, song, album)

VELORIN_ENUM(TranslationType, none, google, baidu)

VELORIN_ENUM(TargetLanguage, zhCn, enUs)

VELORIN_ENUM(DownloadStatus, pending, downloading, paused, failed, completed)

// ---- Fixed order: pages step through these or pick labels by index. ----

VELORIN_ENUM(PlayerType, local, dlna)

VELORIN_ENUM(FeedbackType, problem, suggestion, other)

VELORIN_ENUM(NowPlayingTab, recommend, songs, lyrics)

VELORIN_ENUM(RateReason, maxBitrate, earliestReleaseDate, loved, inPlaylist, sameAlbumName)

// ---- In memory only. ----

VELORIN_ENUM(FilterType,
             album, albumName, albumType, artist, artistName, decade, favorite, fileType, folder, genre, keyword,
             maxDuration, multipleVersions, sectionId, serverId, serverType, stars)

VELORIN_ENUM(AlbumType, compilation, live, track)

VELORIN_ENUM(PopupMenuType,
             delete_, deleteAll, downloadAll, exportPlaylist, importPlaylist, refresh, removeFromSongList, rename,
             sort, suggestionSize)

VELORIN_ENUM(LoginState, idle, loading, success, fail, otp, selectHost, selectPlexServer)

VELORIN_ENUM(LoadingState, loading, success, empty)

VELORIN_ENUM(DataTransferState, idle, waiting, success, reject, lowVersion, unsupported)

VELORIN_ENUM(DataSourceType, server, custom, none)

VELORIN_ENUM(LeaveFocusScopeOption, keepFocus, leaveFocus)

VELORIN_ENUM(ConnectingState, disconnected)

VELORIN_ENUM(PlayerEventType, audioInfo, duration, lyricLine, playableDevices, playing, position, queue, trackCompleted)

VELORIN_ENUM(OperationType, add)

// The labels of the task list go by this index order.
VELORIN_ENUM(BackgroundTaskType,
             connectServer, loadHomeData, downloadAudio, getServerStatus, loadingData, loadingSongList,
             loadingFavorite, loadingAlbum, loadingArtist, loadingSong)

VELORIN_ENUM(RouteChangedType, didPush, didPop, didRemove, didReplace)

// ---- Values carried per member, labels and small rules. ----

// Icon name of the play-mode button (a name in the app's icon set).
QString playModeIcon(PlayMode mode);

// The play-mode button steps all -> shuffle -> one -> all.
PlayMode nextPlayMode(PlayMode mode);

enum class Brightness { light, dark };

// Brightness a theme gives; `systemBrightness` is what the operating system reports.
Brightness themeBrightness(ThemeType theme, Brightness systemBrightness);

// A download task is active while pending or downloading.
bool isActiveDownload(DownloadStatus status);

// Score weight of one duplicate-song preference reason.
int rateReasonWeight(RateReason reason);

// Labels shown by the pages; English unless `chinese` (the Chinese text set is in force).
// Enumerations without labels give the value's name.
QString enumLabel(DesktopLyricDisplayType value, bool chinese);
QString enumLabel(ThemeType value, bool chinese);
QString enumLabel(AlbumCoverStyle value, bool chinese);
QString enumLabel(HomeSuggestionType value, bool chinese);
QString enumLabel(TranslationType value, bool chinese);
QString enumLabel(TargetLanguage value, bool chinese);
QString enumLabel(FeedbackType value, bool chinese);
QString enumLabel(NowPlayingTab value, bool chinese);
// `playlistCount` fills the "Added to N playlists" label of `inPlaylist`.
QString enumLabel(RateReason value, bool chinese, int playlistCount = 0);

} // namespace velorin
