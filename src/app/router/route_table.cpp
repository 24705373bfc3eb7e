#include "app/router/route_table.h"

#include "app/router/route_queries.h"
#include "player/page_info.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace velorin {
namespace {

using Builder = std::function<RoutePageSpec(const RouteMatch&)>;

Builder page(const char* name)
{
    return [name](const RouteMatch&) { return RoutePageSpec{QString::fromLatin1(name), {}}; };
}

Builder desktopOrTv(const char* desktop, const char* tv, QVariantMap tvProperties = {})
{
    return [desktop, tv, tvProperties](const RouteMatch& match) {
        return match.tvMode ? RoutePageSpec{QString::fromLatin1(tv), tvProperties}
                            : RoutePageSpec{QString::fromLatin1(desktop), {}};
    };
}

QString textOr(const QVariantMap& map, const QString& key, const QString& fallback = {})
{
    const auto found = map.constFind(key);
    return found == map.cend() ? fallback : found->toString();
}

// Copies the value of `key` when the map has it; an absent key stays absent for the page.
void copyIfPresent(const QVariantMap& from, const QString& key, QVariantMap& to)
{
    if (from.contains(key))
        to.insert(key, from.value(key).toString());
}

QVariantMap artistProperties(const RouteMatch& match)
{
    const ArtistRow row = artistRowFromQuery(match.query);
    return {{QStringLiteral("artist"), QVariant::fromValue(row)}};
}

// The extra as the transfer page reads it: text stays text, a map or list becomes JSON.
QString extraText(const QVariant& extra)
{
    if (!extra.isValid() || extra.isNull())
        return QStringLiteral("{}");
    if (extra.typeId() == QMetaType::QVariantMap)
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(extra.toMap())).toJson(QJsonDocument::Compact));
    if (extra.typeId() == QMetaType::QJsonObject)
        return QString::fromUtf8(QJsonDocument(extra.toJsonObject()).toJson(QJsonDocument::Compact));
    return extra.toString();
}

QList<RouteDefinition> buildTable()
{
    const QString none;
    auto named = [](const char* n) { return std::optional<QString>(QString::fromLatin1(n)); };
    const std::optional<QString> unnamed;
    const QVariantMap standalone{{QStringLiteral("standalone"), true}};

    QList<RouteDefinition> table;
    auto add = [&table](std::optional<QString> name, const char* path, Builder build, bool plain = false) {
        table.append(RouteDefinition{std::move(name), QString::fromLatin1(path), std::move(build), plain});
    };

    add(named("/"), "/", desktopOrTv("HomePage", "TvShell"));
    add(named("nowPlaying"), "/now_playing", desktopOrTv("NowPlayingPage", "TvNowPlayingPage", standalone), true);

    add(named("downloads"), "downloads", page("DownloadsPage"));
    add(named("search"), "search", page("SearchResultPage"));
    add(named("searchKeyword"), "search/:keyword", [](const RouteMatch& m) {
        return RoutePageSpec{QStringLiteral("SearchResultPage"),
                             {{QStringLiteral("keyword"), m.pathParameters.value(QStringLiteral("keyword"))}}};
    });
    add(named("songs"), "songs", [](const RouteMatch& m) {
        // keyed by the query text: other parameters give a fresh page state
        return RoutePageSpec{m.tvMode ? QStringLiteral("TvSongListPage") : QStringLiteral("SongsRoutePage"),
                             {{QStringLiteral("pageInfo"), PageInfo::fromMap(m.query).toJson()},
                              {QStringLiteral("pageKey"), m.rawQuery}}};
    });
    add(named("albums"), "albums", [](const RouteMatch& m) {
        RoutePageSpec spec{m.tvMode ? QStringLiteral("TvAlbumsPage") : QStringLiteral("AlbumsPage"), {}};
        if (m.tvMode)
            spec.properties.insert(QStringLiteral("standalone"), true);
        if (m.extra.isValid() && !m.extra.isNull())
            spec.properties.insert(QStringLiteral("genre"), m.extra);
        return spec;
    });
    add(named("artists"), "artists", page("ArtistsPage"));
    add(named("genres"), "genres", [standalone](const RouteMatch&) {
        return RoutePageSpec{QStringLiteral("GenresPage"), standalone};
    });
    add(named("genresDetail"), "genres/detail", [](const RouteMatch& m) {
        return RoutePageSpec{QStringLiteral("GenreDetailPage"), {{QStringLiteral("genre"), m.extra}}};
    });
    add(named("qrcodeServices"), "qrcode/services", page("QrReceivePage"));
    add(named("qrcodeScanners"), "qrcode/scanners", page("QrScanPage"));
    add(named("dataTransfer"), "data_transfer", [](const RouteMatch& m) {
        return RoutePageSpec{QStringLiteral("DataTransferPage"),
                             {{QStringLiteral("targetUrl"), textOr(m.query, QStringLiteral("targetUrl"))},
                              {QStringLiteral("targetName"), textOr(m.query, QStringLiteral("targetName"))},
                              {QStringLiteral("isSender"), textOr(m.query, QStringLiteral("isSender")) == QLatin1String("true")},
                              {QStringLiteral("data"), extraText(m.extra)}}};
    });
    add(named("playlistsReorder"), "playlists/reorder", page("PlaylistsReorderPage"));
    add(named("settings"), "settings", page("SettingsHomePage"));
    add(named("libraryListSettings"), "settings/libraries", page("LibraryListPage"));
    add(named("libraryHostSettings"), "settings/libraries/hosts", [](const RouteMatch& m) {
        return RoutePageSpec{QStringLiteral("ServerHostsPage"), {{QStringLiteral("model"), m.extra}}};
    });
    add(named("librarySettings"), "settings/libraries/:id", [](const RouteMatch& m) {
        return RoutePageSpec{QStringLiteral("LibraryDetailPage"), {{QStringLiteral("id"), m.pathParameters.value(QStringLiteral("id"))}}};
    });
    add(named("libraryPasswordSettings"), "settings/libraries/:id/password", [](const RouteMatch& m) {
        return RoutePageSpec{QStringLiteral("LibraryPasswordPage"), {{QStringLiteral("id"), textOr(m.pathParameters, QStringLiteral("id"))}}};
    });
    add(named("libraryNicknameSettings"), "settings/libraries/:id/nickname", [](const RouteMatch& m) {
        return RoutePageSpec{QStringLiteral("LibraryNicknamePage"), {{QStringLiteral("id"), textOr(m.pathParameters, QStringLiteral("id"))}}};
    });
    add(named("themeSettings"), "settings/theme", page("ThemeSettingsPage"));
    add(unnamed, "settings/storage", page("StorageSettingsPage"));
    add(unnamed, "settings/feedback", page("FeedbackPage"));
    add(unnamed, "settings/about", page("AboutPage"));
    add(unnamed, "settings/developer", page("DeveloperPage"));
    add(unnamed, "settings/gesture", page("GestureSettingsPage"));
    add(unnamed, "settings/custom_api", page("CustomApiSettingsPage"));
    add(unnamed, "settings/custom_content", page("CustomContentSettingsPage"));
    add(unnamed, "settings/audio_quality", page("AudioQualitySettingsPage"));
    add(unnamed, "settings/theme/lyric", page("LyricStyleSettingsPage"));
    add(unnamed, "settings/theme/custom_background", page("CustomBackgroundPage"));
    add(unnamed, "settings/transform/auto_download", page("AutoDownloadSettingsPage"));
    add(unnamed, "settings/lyrics", page("LyricsSettingsPage"));
    add(unnamed, "settings/helps", page("HelpPage"));
    add(unnamed, "settings/helps/shortcuts", page("ShortcutsHelpPage"));
    add(named("LibraryHostEditSettings"), "settings/host/edit", [](const RouteMatch& m) {
        RoutePageSpec spec{QStringLiteral("ServerHostEditPage"), {{QStringLiteral("model"), m.extra}}};
        copyIfPresent(m.query, QStringLiteral("url"), spec.properties);
        return spec;
    });
    add(unnamed, "settings/replay_gain", page("ReplayGainSettingsPage"));
    add(unnamed, "settings/long_audio", page("LongAudioSettingsPage"));
    add(unnamed, "settings/personalization", page("PersonalizationSettingsPage"));
    add(named("songInfo"), "song_info", [](const RouteMatch& m) {
        // "id" cannot be a QML property name.
        RoutePageSpec spec{QStringLiteral("SongInfoPage"), {}};
        if (m.query.contains(QStringLiteral("id")))
            spec.properties.insert(QStringLiteral("songId"), m.query.value(QStringLiteral("id")).toString());
        return spec;
    });
    add(named("textViewer"), "text_viewer", [](const RouteMatch& m) {
        return RoutePageSpec{QStringLiteral("TextViewerPage"),
                             {{QStringLiteral("title"), textOr(m.query, QStringLiteral("title"))},
                              {QStringLiteral("text"), textOr(m.query, QStringLiteral("text"))}}};
    });
    add(named("urlViewer"), "url_viewer", [](const RouteMatch& m) {
        return RoutePageSpec{QStringLiteral("UrlViewerPage"), {{QStringLiteral("url"), textOr(m.query, QStringLiteral("url"))}}};
    });
    add(named("logViewer"), "log_viewer", page("LogViewerPage"));
    add(unnamed, "lyrics_info", [](const RouteMatch& m) {
        // "id" cannot be a QML property name.
        RoutePageSpec spec{QStringLiteral("LyricsInfoPage"), {}};
        if (m.query.contains(QStringLiteral("id")))
            spec.properties.insert(QStringLiteral("songId"), m.query.value(QStringLiteral("id")));
        return spec;
    });
    add(named("artistInfo"), "artist_info", [](const RouteMatch& m) {
        RoutePageSpec spec{QStringLiteral("ArtistInfoPage"), artistProperties(m)};
        spec.properties.insert(QStringLiteral("palette"), QVariant::fromValue(coverPaletteFromQuery(m.query)));
        return spec;
    });
    add(unnamed, "http_info", page("HttpInfoPage"));
    add(unnamed, "duplicate_detection", [](const RouteMatch& m) {
        return RoutePageSpec{QStringLiteral("DuplicateDetectionPage"), artistProperties(m)};
    });
    add(unnamed, "duplicate_detail", [](const RouteMatch& m) {
        RoutePageSpec spec{QStringLiteral("DuplicateDetailPage"), {}};
        if (m.query.contains(QStringLiteral("songIds")))
            spec.properties.insert(QStringLiteral("songIds"), m.query.value(QStringLiteral("songIds")).toString().split(u','));
        return spec;
    });
    add(unnamed, "unorganized_detail", [](const RouteMatch& m) {
        return RoutePageSpec{QStringLiteral("UnorganizedSongsPage"), artistProperties(m)};
    });
    return table;
}

QStringList segmentsOf(const QString& path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

} // namespace

QString RouteDefinition::locationFor(const QVariantMap& pathParameters) const
{
    if (!isChild())
        return path;
    QStringList out;
    for (const QString& segment : segmentsOf(path)) {
        if (segment.startsWith(u':'))
            out << QString::fromUtf8(QUrl::toPercentEncoding(pathParameters.value(segment.mid(1)).toString()));
        else
            out << segment;
    }
    return u'/' + out.join(u'/');
}

const QList<RouteDefinition>& routeTable()
{
    static const QList<RouteDefinition> table = buildTable();
    return table;
}

RouteLookup findRoute(const QString& path)
{
    const QStringList wanted = segmentsOf(path);
    for (const RouteDefinition& route : routeTable()) {
        if (!route.isChild()) {
            if (segmentsOf(route.path) == wanted)
                return {&route, {}};
            continue;
        }
        const QStringList pattern = segmentsOf(route.path);
        if (pattern.size() != wanted.size())
            continue;
        QVariantMap parameters;
        bool matches = true;
        for (qsizetype i = 0; i < pattern.size() && matches; ++i) {
            if (pattern[i].startsWith(u':'))
                parameters.insert(pattern[i].mid(1), QUrl::fromPercentEncoding(wanted[i].toUtf8()));
            else
                matches = pattern[i] == wanted[i];
        }
        if (matches)
            return {&route, parameters};
    }
    return {};
}

const RouteDefinition* findRouteByName(const QString& name)
{
    for (const RouteDefinition& route : routeTable())
        if (route.name == name)
            return &route;
    return nullptr;
}

} // namespace velorin
