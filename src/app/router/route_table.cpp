/*
 * Holds the app's routes in one list and answers lookups by path and by name. Each row pairs a
 * path pattern with a desktop page, an optional TV page and an optional function that turns a
 * RouteMatch into the page's starting properties. findRoute goes from a path to a row and its
 * decoded parameters, locationFor goes back from a row and parameters to a path, and build picks
 * the page and runs the row's function. Rows are tried from first to last and the first fit wins,
 * so the order in buildTable is part of the behaviour.
 */
#include "app/router/route_table.h"

#include "app/router/route_queries.h"
#include "player/page_info.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace velorin {
namespace {

using Properties = std::function<QVariantMap(const RouteMatch&)>;

// Both texts are read as Latin-1, so page names and paths must stay within that set.
RoutePageFile file(const char* page, const char* path)
{
    return RoutePageFile{QString::fromLatin1(page), QString::fromLatin1(path)};
}

// The fallback stands in for an absent key only. A key that is present with an empty value gives
// the empty text, not the fallback.
QString textOr(const QVariantMap& map, const QString& key, const QString& fallback = {})
{
    const auto found = map.constFind(key);
    return found == map.cend() ? fallback : found->toString();
}

// Copies the value of `key` when the map has it; an absent key stays absent for the page.
void copyIfPresent(const QVariantMap& from, const QString& key, QVariantMap& to)
{
    // The value goes over as text, so a number 8080 arrives as "8080". A key present with an empty
    // value is still copied.
    if (from.contains(key))
        to.insert(key, from.value(key).toString());
}

// Serves as the whole properties function of the duplicate and unorganized pages, and as the base
// that artist_info adds its palette to. The row stays a typed ArtistRow inside the QVariant
// instead of being spread into a map.
QVariantMap artistProperties(const RouteMatch& match)
{
    const ArtistRow row = artistRowFromQuery(match.query);
    return {{QStringLiteral("artist"), QVariant::fromValue(row)}};
}

// The extra as the transfer page reads it: text stays text, a map or list becomes JSON.
QString extraText(const QVariant& extra)
{
    // With no extra the page still gets the text of an empty JSON object, which parses, where an
    // empty string would not.
    if (!extra.isValid() || extra.isNull())
        return QStringLiteral("{}");
    // Compact leaves out spaces and line breaks: a map with a = 1 becomes {"a":1}.
    if (extra.typeId() == QMetaType::QVariantMap)
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(extra.toMap())).toJson(QJsonDocument::Compact));
    if (extra.typeId() == QMetaType::QJsonObject)
        return QString::fromUtf8(QJsonDocument(extra.toJsonObject()).toJson(QJsonDocument::Compact));
    return extra.toString();
}

// A row with a fixed segment has to stand before a row of the same length that has a parameter in
// that place, or the parameter takes the fixed word as its value. A path with a leading slash
// makes a top route; without one it is a child of "/".
QList<RouteDefinition> buildTable()
{
    auto named = [](const char* n) { return std::optional<QString>(QString::fromLatin1(n)); };
    // A row given this can be reached by its path only, since findRouteByName never matches an
    // empty optional.
    const std::optional<QString> unnamed;
    // The lambdas that use this map copy it in, because they live on in the static table after
    // this function has returned.
    const QVariantMap standalone{{QStringLiteral("standalone"), true}};

    QList<RouteDefinition> table;
    // The defaults carry meaning: no TV page shows the desktop page in both modes, and no
    // properties function makes build hand over an empty map. The reference to the local table
    // holds only while buildTable runs, so this lambda must not be stored in a row.
    auto add = [&table](std::optional<QString> name, const char* path, RoutePageFile desktop,
                        std::optional<RoutePageFile> tv = {}, Properties properties = {}, bool plain = false) {
        table.append(RouteDefinition{std::move(name), QString::fromLatin1(path), std::move(desktop), std::move(tv),
                                     std::move(properties), plain});
    };
    // One page for both layouts, built with the route's values.
    auto both = [&add](std::optional<QString> name, const char* path, RoutePageFile page, Properties properties = {}) {
        add(std::move(name), path, std::move(page), std::nullopt, std::move(properties));
    };

    add(named("/"), "/", file("HomePage", "pages/home/HomePage.qml"), file("TvShell", "pages/tv_shell/TvShell.qml"));
    // The standalone value is set in TV mode only; the desktop page gets an empty map. The closing
    // true sets plainBuilder, which no other row does.
    add(named("nowPlaying"), "/now_playing", file("NowPlayingPage", "pages/now_playing/NowPlayingPage.qml"),
        file("TvNowPlayingPage", "pages/tv_now_playing/TvNowPlayingPage.qml"),
        [standalone](const RouteMatch& m) { return m.tvMode ? standalone : QVariantMap(); }, true);

    both(named("downloads"), "downloads", file("DownloadsPage", "pages/downloads/DownloadsPage.qml"));
    both(named("search"), "search", file("SearchResultPage", "pages/search/SearchResultPage.qml"));
    // Shares its page with "search", but the two never compete, as they differ in segment count.
    // "/search/blue%20moon" builds the page with the keyword "blue moon".
    both(named("searchKeyword"), "search/:keyword", file("SearchResultPage", "pages/search/SearchResultPage.qml"),
         [](const RouteMatch& m) {
             return QVariantMap{{QStringLiteral("keyword"), m.pathParameters.value(QStringLiteral("keyword"))}};
         });
    // keyed by the query text: other parameters give a fresh page state
    add(named("songs"), "songs", file("SongsRoutePage", "pages/songs/SongsRoutePage.qml"),
        file("TvSongListPage", "pages/tv_song_list/TvSongListPage.qml"), [](const RouteMatch& m) {
            // The key is the raw text, not the parsed values, so "a=1&b=2" and "b=2&a=1" count as
            // two different keys.
            return QVariantMap{{QStringLiteral("pageInfo"), PageInfo::fromMap(m.query).toJson()},
                               {QStringLiteral("pageKey"), m.rawQuery}};
        });
    add(named("albums"), "albums", file("AlbumsPage", "pages/albums/AlbumsPage.qml"),
        file("TvAlbumsPage", "pages/albums/TvAlbumsPage.qml"), [](const RouteMatch& m) {
            QVariantMap properties;
            // Without an extra the property is left out, so the page keeps its own default. The
            // genres/detail row differs: it passes the extra on even when there is none.
            if (m.extra.isValid() && !m.extra.isNull())
                properties.insert(QStringLiteral("genre"), m.extra);
            return properties;
        });
    both(named("artists"), "artists", file("ArtistsPage", "pages/artists/ArtistsPage.qml"));
    both(named("genres"), "genres", file("GenresPage", "pages/genres/GenresPage.qml"),
         [standalone](const RouteMatch&) { return standalone; });
    add(named("genresDetail"), "genres/detail", file("GenreDetailPage", "pages/genres/GenreDetailPage.qml"),
        file("TvGenreDetailPage", "pages/genres/TvGenreDetailPage.qml"),
        [](const RouteMatch& m) { return QVariantMap{{QStringLiteral("genre"), m.extra}}; });
    both(named("qrcodeServices"), "qrcode/services", file("QrReceivePage", "pages/transfer/QrReceivePage.qml"));
    both(named("qrcodeScanners"), "qrcode/scanners", file("QrScanPage", "pages/transfer/QrScanPage.qml"));
    both(named("dataTransfer"), "data_transfer", file("DataTransferPage", "pages/transfer/DataTransferPage.qml"),
         [](const RouteMatch& m) {
             // Absent texts reach the page as empty strings. isSender is true for the exact
             // lower-case text "true" only; "True", "1" or an absent key give false.
             return QVariantMap{{QStringLiteral("targetUrl"), textOr(m.query, QStringLiteral("targetUrl"))},
                                {QStringLiteral("targetName"), textOr(m.query, QStringLiteral("targetName"))},
                                {QStringLiteral("isSender"), textOr(m.query, QStringLiteral("isSender")) == QLatin1String("true")},
                                {QStringLiteral("data"), extraText(m.extra)}};
         });
    both(named("playlistsReorder"), "playlists/reorder",
         file("PlaylistsReorderPage", "pages/playlists_reorder/PlaylistsReorderPage.qml"));
    both(named("settings"), "settings", file("SettingsHomePage", "pages/settings/SettingsHomePage.qml"));
    both(named("libraryListSettings"), "settings/libraries", file("LibraryListPage", "pages/library/LibraryListPage.qml"));
    // Must stay above the ":id" row below. Both have three segments, and with the order turned
    // round "/settings/libraries/hosts" would open the detail page with the id "hosts".
    both(named("libraryHostSettings"), "settings/libraries/hosts", file("ServerHostsPage", "pages/hosts/ServerHostsPage.qml"),
         [](const RouteMatch& m) { return QVariantMap{{QStringLiteral("model"), m.extra}}; });
    both(named("librarySettings"), "settings/libraries/:id", file("LibraryDetailPage", "pages/library/LibraryDetailPage.qml"),
         [](const RouteMatch& m) { return QVariantMap{{QStringLiteral("id"), m.pathParameters.value(QStringLiteral("id"))}}; });
    // The fixed fourth segment tells this row from the nickname row and its length tells it from
    // the detail row: "/settings/libraries/42/password" gives the id "42".
    both(named("libraryPasswordSettings"), "settings/libraries/:id/password",
         file("LibraryPasswordPage", "pages/library/LibraryPasswordPage.qml"),
         [](const RouteMatch& m) { return QVariantMap{{QStringLiteral("id"), textOr(m.pathParameters, QStringLiteral("id"))}}; });
    both(named("libraryNicknameSettings"), "settings/libraries/:id/nickname",
         file("LibraryNicknamePage", "pages/library/LibraryNicknamePage.qml"),
         [](const RouteMatch& m) { return QVariantMap{{QStringLiteral("id"), textOr(m.pathParameters, QStringLiteral("id"))}}; });
    both(named("themeSettings"), "settings/theme", file("ThemeSettingsPage", "pages/settings_look/ThemeSettingsPage.qml"));
    both(unnamed, "settings/storage", file("StorageSettingsPage", "pages/storage/StorageSettingsPage.qml"));
    both(unnamed, "settings/feedback", file("FeedbackPage", "pages/settings_about/FeedbackPage.qml"));
    both(unnamed, "settings/about", file("AboutPage", "pages/settings_about/AboutPage.qml"));
    both(unnamed, "settings/developer", file("DeveloperPage", "pages/settings_about/DeveloperPage.qml"));
    both(unnamed, "settings/gesture", file("GestureSettingsPage", "pages/settings_playback/GestureSettingsPage.qml"));
    both(unnamed, "settings/custom_api", file("CustomApiSettingsPage", "pages/settings_content/CustomApiSettingsPage.qml"));
    both(unnamed, "settings/custom_content",
         file("CustomContentSettingsPage", "pages/settings_content/CustomContentSettingsPage.qml"));
    both(unnamed, "settings/audio_quality",
         file("AudioQualitySettingsPage", "pages/settings_playback/AudioQualitySettingsPage.qml"));
    both(unnamed, "settings/theme/lyric", file("LyricStyleSettingsPage", "pages/settings_look/LyricStyleSettingsPage.qml"));
    both(unnamed, "settings/theme/custom_background",
         file("CustomBackgroundPage", "pages/settings_look/CustomBackgroundPage.qml"));
    both(unnamed, "settings/transform/auto_download",
         file("AutoDownloadSettingsPage", "pages/settings_playback/AutoDownloadSettingsPage.qml"));
    both(unnamed, "settings/lyrics", file("LyricsSettingsPage", "pages/settings_look/LyricsSettingsPage.qml"));
    both(unnamed, "settings/helps", file("HelpPage", "pages/settings_about/HelpPage.qml"));
    both(unnamed, "settings/helps/shortcuts", file("ShortcutsHelpPage", "pages/settings_about/ShortcutsHelpPage.qml"));
    // Names are compared with case, so a lookup needs the capital L as written here. The model
    // property is set on each build, while url is there only when the query has it.
    both(named("LibraryHostEditSettings"), "settings/host/edit",
         file("ServerHostEditPage", "pages/hosts/ServerHostEditPage.qml"), [](const RouteMatch& m) {
             QVariantMap properties{{QStringLiteral("model"), m.extra}};
             copyIfPresent(m.query, QStringLiteral("url"), properties);
             return properties;
         });
    both(unnamed, "settings/replay_gain",
         file("ReplayGainSettingsPage", "pages/settings_playback/ReplayGainSettingsPage.qml"));
    both(unnamed, "settings/long_audio", file("LongAudioSettingsPage", "pages/settings_playback/LongAudioSettingsPage.qml"));
    both(unnamed, "settings/personalization",
         file("PersonalizationSettingsPage", "pages/settings_playback/PersonalizationSettingsPage.qml"));
    // "id" cannot be a QML property name.
    both(named("songInfo"), "song_info", file("SongInfoPage", "pages/song_info/SongInfoPage.qml"), [](const RouteMatch& m) {
        QVariantMap properties;
        // No id in the query means no songId property at all, which a page can tell apart from an
        // empty id.
        if (m.query.contains(QStringLiteral("id")))
            properties.insert(QStringLiteral("songId"), m.query.value(QStringLiteral("id")).toString());
        return properties;
    });
    both(named("textViewer"), "text_viewer", file("TextViewerPage", "pages/text_viewer/TextViewerPage.qml"),
         [](const RouteMatch& m) {
             return QVariantMap{{QStringLiteral("title"), textOr(m.query, QStringLiteral("title"))},
                                {QStringLiteral("text"), textOr(m.query, QStringLiteral("text"))}};
         });
    both(named("urlViewer"), "url_viewer", file("UrlViewerPage", "pages/url_viewer/UrlViewerPage.qml"),
         [](const RouteMatch& m) { return QVariantMap{{QStringLiteral("url"), textOr(m.query, QStringLiteral("url"))}}; });
    both(named("logViewer"), "log_viewer", file("LogViewerPage", "pages/settings_about/LogViewerPage.qml"));
    both(unnamed, "lyrics_info", file("LyricsInfoPage", "pages/lyrics_page/LyricsInfoPage.qml"), [](const RouteMatch& m) {
        QVariantMap properties;
        // Here the value keeps the type the query holds, while song_info turns it into text first.
        if (m.query.contains(QStringLiteral("id")))
            properties.insert(QStringLiteral("songId"), m.query.value(QStringLiteral("id")));
        return properties;
    });
    add(named("artistInfo"), "artist_info", file("ArtistInfoPage", "pages/artists/ArtistInfoPage.qml"),
        file("TvArtistInfoPage", "pages/artists/TvArtistInfoPage.qml"), [](const RouteMatch& m) {
            // The artist and the palette are both read from the same query, so a location for this
            // page has to carry the values of both.
            QVariantMap properties = artistProperties(m);
            properties.insert(QStringLiteral("palette"), QVariant::fromValue(coverPaletteFromQuery(m.query)));
            return properties;
        });
    both(unnamed, "http_info", file("HttpInfoPage", "pages/settings_about/HttpInfoPage.qml"));
    both(unnamed, "duplicate_detection", file("DuplicateDetectionPage", "pages/library_tools/DuplicateDetectionPage.qml"),
         artistProperties);
    both(unnamed, "duplicate_detail", file("DuplicateDetailPage", "pages/library_tools/DuplicateDetailPage.qml"),
         [](const RouteMatch& m) {
             QVariantMap properties;
             // "3,7,9" becomes the list 3, 7, 9. The comma is the only separator, so an id must
             // not contain one. An absent key sets no property.
             if (m.query.contains(QStringLiteral("songIds")))
                 properties.insert(QStringLiteral("songIds"), m.query.value(QStringLiteral("songIds")).toString().split(u','));
             return properties;
         });
    both(unnamed, "unorganized_detail", file("UnorganizedSongsPage", "pages/library_tools/UnorganizedSongsPage.qml"),
         artistProperties);
    return table;
}

// Dropping empty parts makes leading, trailing and doubled slashes meaningless:
// "/settings//theme/" and "settings/theme" give the same two segments, and "/" gives none.
QStringList segmentsOf(const QString& path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

} // namespace

RoutePageSpec RouteDefinition::build(const RouteMatch& match) const
{
    return RoutePageSpec{pageFor(match.tvMode).page, properties ? properties(match) : QVariantMap()};
}

// Fills a child's pattern: "settings/libraries/:id/password" with the id "a/b" gives
// "/settings/libraries/a%2Fb/password". Encoding the slash keeps the segment count, so findRoute
// reads the same id back. Top routes have no parameters and return their path as it is.
QString RouteDefinition::locationFor(const QVariantMap& pathParameters) const
{
    if (!isChild())
        return path;
    QStringList out;
    for (const QString& segment : segmentsOf(path)) {
        // The map's keys carry no colon, so mid(1) cuts it off. A parameter needs a value that is
        // not empty: an absent one leaves an empty segment, which findRoute drops, and the
        // location then has one segment too few for this row.
        if (segment.startsWith(u':'))
            out << QString::fromUtf8(QUrl::toPercentEncoding(pathParameters.value(segment.mid(1)).toString()));
        else
            out << segment;
    }
    return u'/' + out.join(u'/');
}

// Built at the first call and constant from then on, so the row pointers given out by findRoute
// and findRouteByName stay valid while the program runs.
const QList<RouteDefinition>& routeTable()
{
    static const QList<RouteDefinition> table = buildTable();
    return table;
}

// Expects the path alone. A query left on it would be compared as part of the last segment, and
// "songs?x=1" is not "songs".
RouteLookup findRoute(const QString& path)
{
    const QStringList wanted = segmentsOf(path);
    for (const RouteDefinition& route : routeTable()) {
        if (!route.isChild()) {
            // Top routes are compared as whole lists and give no parameters. "/" has no segments,
            // so an empty path finds it too.
            if (segmentsOf(route.path) == wanted)
                return {&route, {}};
            continue;
        }
        const QStringList pattern = segmentsOf(route.path);
        // A pattern never matches just the start of a longer path. The equal lengths are also what
        // keeps wanted[i] within range in the loop below.
        if (pattern.size() != wanted.size())
            continue;
        // Made anew for each row, so values gathered by a row that failed halfway do not reach a
        // later one.
        QVariantMap parameters;
        bool matches = true;
        for (qsizetype i = 0; i < pattern.size() && matches; ++i) {
            // Decoding comes after the split, so an encoded slash stays inside its value:
            // "/search/AC%2FDC" gives "AC/DC". Fixed segments are compared undecoded and with
            // case.
            if (pattern[i].startsWith(u':'))
                parameters.insert(pattern[i].mid(1), QUrl::fromPercentEncoding(wanted[i].toUtf8()));
            else
                matches = pattern[i] == wanted[i];
        }
        if (matches)
            return {&route, parameters};
    }
    // A null route means that nothing matched; callers must test it before use.
    return {};
}

const RouteDefinition* findRouteByName(const QString& name)
{
    // An unnamed row holds an empty optional, which equals no string, not even an empty one. An
    // unknown name gives null.
    for (const RouteDefinition& route : routeTable())
        if (route.name == name)
            return &route;
    return nullptr;
}

} // namespace velorin
