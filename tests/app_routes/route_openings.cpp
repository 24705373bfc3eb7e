/*
 * Builds the table of ways the walk opens each route, keyed by route path, and hands it out
 * through one accessor. The table holds functions rather than finished strings: they take the rows
 * of the synced library when they are called, so server, song, artist and playlist ids are looked
 * up then and not while the table is built. Small helpers make those functions, some for fixed
 * texts and some for values read from the rows. Closures must own what they capture, or capture
 * string literals, because they outlive the call that built them.
 */
#include "route_openings.h"

#include "app/artist_navigation/artist_openers.h"
#include "app/router/app_router.h"
#include "model/genre.h"
#include "pages/albums/album_navigation.h"
#include "pages/library_tools/artist_song_finders.h"
#include "player/downloads/download_names.h"
#include "player/page_info.h"
#include "walk_library.h"

namespace velorin::test {

namespace {

using Rows = const WalkRows&;

// Keeps only the pointer, not a copy of the text, so pass a string literal; the buffer of a
// temporary would be gone by the time the closure runs. The rows are ignored.
std::function<QString(Rows)> at(const char* location)
{
    return [location](Rows) { return QString::fromUtf8(location); };
}

// The list is copied into the closure. This differs from a plain {} in an opening, which leaves
// the function empty and asks only that the page show some text.
std::function<QStringList(Rows)> shows(QStringList texts)
{
    return [texts](Rows) { return texts; };
}

// The page's description travels inside the location as the JSON of a PageInfo. The id is its
// fourth field, the third stays empty, and lists that need no id pass {}.
QString songsLocation(const QString& type, const QString& title, const QString& id)
{
    return AppRouter::locationOf(QStringLiteral("/songs"), PageInfo{type, title, QString(), id, false}.toJson());
}

// Handed over as extra, not in the location. It takes the server id from the rows, so it can only
// be made once they exist, and it is turned into a plain variant map.
QVariant rockGenre(Rows rows)
{
    return Genre(QStringLiteral("subsonic"), rows.serverId, QStringLiteral("default"), QStringLiteral("Rock"),
                 QStringLiteral("Rock"), 2, 1)
        .toJson()
        .toVariantMap();
}

// Each entry is label, location, extra, expected texts, expected TV texts. Keys must match the
// route table's spelling, where only "/" and "/now_playing" start with a slash here, while each
// location does. Assigning the same key twice would replace the first list, so a route's openings
// belong in one list.
QHash<QString, QList<RouteOpening>> build()
{
    const QStringList ann{QStringLiteral("Ann")};
    QHash<QString, QList<RouteOpening>> o;
    o[QStringLiteral("/")] = {{QStringLiteral("home"), at("/"), {}, {}, {}}};
    o[QStringLiteral("/now_playing")] = {{QStringLiteral("playing"), at("/now_playing"), {}, shows({QStringLiteral("Morning Tide")}), {}}};
    // The expected text comes from the same helper that names downloads, so it follows the naming
    // rule instead of repeating it.
    o[QStringLiteral("downloads")] = {{QStringLiteral("paused tasks"), at("/downloads"), {},
                                       [](Rows rows) { return QStringList{downloadTitleOf(rows.song(QStringLiteral("Paper Boats")))}; },
                                       {}}};
    // This route and the next are separate keys: the pattern's ":keyword" is filled in by the
    // location, so "/search/Morning" opens "search/:keyword" with Morning.
    o[QStringLiteral("search")] = {{QStringLiteral("no keyword"), at("/search"), {}, {}, {}}};
    o[QStringLiteral("search/:keyword")] = {{QStringLiteral("keyword"), at("/search/Morning"), {}, shows({QStringLiteral("Morning Tide")}), {}}};
    // One route serves many lists, and the type in the PageInfo tells them apart. Local and root
    // folder name no expected texts.
    o[QStringLiteral("songs")] = {
        {QStringLiteral("all songs"), [](Rows) { return songsLocation(QStringLiteral("all_music"), QStringLiteral("Songs"), {}); }, {},
         shows(WalkLibrary::titles()), {}},
        {QStringLiteral("favourites"),
         [](Rows) { return songsLocation(QStringLiteral("starred_music"), QStringLiteral("Favorite Songs"), {}); }, {},
         shows({QString::fromUtf8(WalkLibrary::kFavourite)}), {}},
        {QStringLiteral("local"), [](Rows) { return songsLocation(QStringLiteral("local_music"), QStringLiteral("Local"), {}); }, {},
         {}, {}},
        {QStringLiteral("root folder"), [](Rows) { return songsLocation(QStringLiteral("folder"), QStringLiteral("Root folder"), {}); },
         {}, {}, {}},
        {QStringLiteral("playlist"),
         [](Rows rows) {
             // Found by name, so the title and id in the location come from the same row.
             const SongListRow list = rows.playlist(QString::fromUtf8(WalkLibrary::kPlaylist));
             return songsLocation(QStringLiteral("song_list"), list.name, list.itemId);
         },
         {}, shows({QStringLiteral("Morning Tide"), QStringLiteral("Third Light")}), {}},
        {QStringLiteral("album"), [](Rows rows) { return albumSongsLocation(rows.album(QStringLiteral("One"))); }, {},
         shows({QStringLiteral("Morning Tide"), QStringLiteral("Café Noir")}), {}},
        {QStringLiteral("artist"),
         [](Rows rows) { return songsLocation(QStringLiteral("artist_song"), QString(), rows.artist(QStringLiteral("Bo")).itemId); },
         {}, shows({QStringLiteral("Third Light")}), {}},
        {QStringLiteral("genre"), [](Rows) { return songsLocation(QStringLiteral("genre"), QStringLiteral("Rock"), QStringLiteral("Rock")); },
         {}, shows({QStringLiteral("Third Light")}), {}},
    };
    // Both openings share one location; only the extra differs.
    o[QStringLiteral("albums")] = {
        {QStringLiteral("all"), at("/albums"), {}, shows({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}), {}},
        // a Subsonic server lists no albums by genre
        {QStringLiteral("of a genre"), at("/albums"), rockGenre, {}, {}},
    };
    o[QStringLiteral("artists")] = {{QStringLiteral("all"), at("/artists"), {}, shows({QStringLiteral("Ann"), QStringLiteral("Bo")}), {}}};
    o[QStringLiteral("genres")] = {
        {QStringLiteral("all"), at("/genres"), {}, shows({QStringLiteral("Jazz"), QStringLiteral("Pop"), QStringLiteral("Rock")}), {}}};
    // the songs' multi-select switch is the desktop's
    o[QStringLiteral("genres/detail")] = {{QStringLiteral("rock"), at("/genres/detail"), rockGenre,
                                           shows({QStringLiteral("Three"), QStringLiteral("Songs"), QStringLiteral("Multi Select")}),
                                           shows({QStringLiteral("Three"), QStringLiteral("Songs")})}};
    o[QStringLiteral("qrcode/services")] = {{QStringLiteral("receive"), at("/qrcode/services"), {}, {}, {}}};
    o[QStringLiteral("qrcode/scanners")] = {{QStringLiteral("scan"), at("/qrcode/scanners"), {}, {}, {}}};
    o[QStringLiteral("data_transfer")] = {{QStringLiteral("receiving"), at("/data_transfer"), {}, {}, {}}};
    o[QStringLiteral("playlists/reorder")] = {
        {QStringLiteral("playlists"), at("/playlists/reorder"), {}, shows({QString::fromUtf8(WalkLibrary::kPlaylist)}), {}}};
    o[QStringLiteral("settings")] = {{QStringLiteral("home"), at("/settings"), {}, {}, {}}};
    o[QStringLiteral("settings/libraries")] = {{QStringLiteral("list"), at("/settings/libraries"), {}, {}, {}}};
    // A function that makes functions: with server id "s1", library("/password") later gives
    // "/settings/libraries/s1/password", and library("") gives "/settings/libraries/s1".
    auto library = [](const char* suffix) {
        return [suffix](Rows rows) { return QStringLiteral("/settings/libraries/") + rows.serverId + QString::fromLatin1(suffix); };
    };
    // The bare server id as extra, for routes whose path does not carry it.
    auto serverId = [](Rows rows) { return QVariant(rows.serverId); };
    // The expected text stops before the port, which this table does not know.
    o[QStringLiteral("settings/libraries/hosts")] = {
        {QStringLiteral("lines"), at("/settings/libraries/hosts"), serverId, shows({QStringLiteral("http://127.0.0.1:")}), {}}};
    o[QStringLiteral("settings/libraries/:id")] = {{QStringLiteral("current"), library(""), {}, {}, {}}};
    o[QStringLiteral("settings/libraries/:id/password")] = {{QStringLiteral("current"), library("/password"), {}, {}, {}}};
    o[QStringLiteral("settings/libraries/:id/nickname")] = {{QStringLiteral("current"), library("/nickname"), {}, {}, {}}};
    o[QStringLiteral("settings/storage")] = {
        {QStringLiteral("page"), at("/settings/storage"), {}, shows({QStringLiteral("Storage Management"), QStringLiteral("Audio Files (Cache)")}), {}}};
    // Routes that need no parameter, extra or particular text. The path serves as key and, with a
    // slash in front, as location, so a path with a ":" part cannot go in this list.
    for (const char* path : {"settings/theme", "settings/feedback", "settings/about", "settings/developer",
                             "settings/gesture", "settings/custom_api", "settings/custom_content", "settings/audio_quality",
                             "settings/theme/lyric", "settings/theme/custom_background", "settings/transform/auto_download",
                             "settings/lyrics", "settings/helps", "settings/helps/shortcuts", "settings/replay_gain",
                             "settings/long_audio", "settings/personalization", "log_viewer", "http_info"}) {
        // Captured by value below, since this string ends with each turn of the loop.
        const QString location = u'/' + QString::fromLatin1(path);
        o[QString::fromLatin1(path)] = {{QStringLiteral("page"), [location](Rows) { return location; }, {}, {}, {}}};
    }
    o[QStringLiteral("settings/host/edit")] = {
        {QStringLiteral("new line"), at("/settings/host/edit"), serverId, {}, {}},
        {QStringLiteral("a line"), at("/settings/host/edit?url=http%3A%2F%2F127.0.0.1%3A9"), serverId, {}, {}},
    };
    // Gives a function still waiting for the rows, hence the double call itemIdOf("Morning
    // Tide")(rows). It reads the song's id field, whereas the playlist and artist openings above
    // read itemId.
    auto itemIdOf = [](const char* title) {
        return [title](Rows rows) { return rows.song(QString::fromUtf8(title)).id; };
    };
    o[QStringLiteral("song_info")] = {{QStringLiteral("a song"),
                                       [itemIdOf](Rows rows) { return QStringLiteral("/song_info?id=") + itemIdOf("Morning Tide")(rows); },
                                       {}, shows({QStringLiteral("Morning Tide")}), {}}};
    o[QStringLiteral("text_viewer")] = {
        {QStringLiteral("a text"), at("/text_viewer?title=Notes&text=Hello%20walk"), {}, shows({QStringLiteral("Hello walk")}), {}}};
    // The expected text is the decoded form of the url parameter.
    o[QStringLiteral("url_viewer")] = {{QStringLiteral("an address"), at("/url_viewer?url=http%3A%2F%2F127.0.0.1%3A9%2Fpage"), {},
                                        shows({QStringLiteral("http://127.0.0.1:9/page")}), {}}};
    o[QStringLiteral("lyrics_info")] = {{QStringLiteral("a song"),
                                         [itemIdOf](Rows rows) { return QStringLiteral("/lyrics_info?id=") + itemIdOf("Morning Tide")(rows); },
                                         {}, {}, {}}};
    o[QStringLiteral("artist_info")] = {{QStringLiteral("an artist"),
                                         [](Rows rows) { return artistInfoLocation(rows.artist(QStringLiteral("Ann")), std::nullopt); }, {},
                                         shows(ann), {}}};
    o[QStringLiteral("duplicate_detection")] = {
        {QStringLiteral("an artist"),
         [](Rows rows) { return artistToolLocation(QStringLiteral("/duplicate_detection"), rows.artist(QStringLiteral("Ann"))); }, {}, {},
         {}}};
    o[QStringLiteral("duplicate_detail")] = {
        {QStringLiteral("two songs"),
         [itemIdOf](Rows rows) {
             // The ids go into one comma-joined parameter: songs 12 and 15 would give "12,15".
             return AppRouter::locationOf(QStringLiteral("/duplicate_detail"),
                                          {{QStringLiteral("songIds"), itemIdOf("Morning Tide")(rows) + u',' + itemIdOf("Café Noir")(rows)}});
         },
         {}, shows({QStringLiteral("Morning Tide"), QStringLiteral("Café Noir")}), {}}};
    o[QStringLiteral("unorganized_detail")] = {
        {QStringLiteral("an artist"),
         [](Rows rows) { return artistToolLocation(QStringLiteral("/unorganized_detail"), rows.artist(QStringLiteral("Ann"))); }, {}, {},
         {}}};
    return o;
}

} // namespace

const QHash<QString, QList<RouteOpening>>& routeOpenings()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const QHash<QString, QList<RouteOpening>> openings = build();
    return openings;
}

} // namespace velorin::test
