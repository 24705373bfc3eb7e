/*
 * Builds the filter menu, its three choice panels and the sort menu of the albums page as lists of
 * plain values. Nothing is kept between calls: every check mark and enabled flag is worked out
 * from the context and the filter or order passed in. The rating, decade and album type entries of
 * the filter menu carry no filter themselves; the entries of the matching panels do, ready to be
 * made active. The sort menu takes its enabled flags from the list of supported orders.
 */
#include "album_filter_menu.h"

#include "model/enum_meta.h"

#include <algorithm>

namespace velorin {

namespace {

QString pick(bool chinese, const char* english, const QString& zh)
{
    return chinese ? zh : QString::fromUtf8(english);
}

bool kindIn(MusicServerType kind, std::initializer_list<MusicServerType> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Compares the type alone, so a filter counts as active here whatever value it holds.
bool isActive(const std::optional<FilterItem>& active, FilterType type)
{
    return active && active->type == type;
}

AlbumMenuEntry entry(QString key, QString text, bool enabled, bool checked = false)
{
    AlbumMenuEntry e;
    e.key = std::move(key);
    e.text = std::move(text);
    e.enabled = enabled;
    e.checked = checked;
    return e;
}

} // namespace

// In direct mode only Jellyfin and Emby keep this filter: a Navidrome server gets it through the
// library but not directly. Without a server, or on a genre's page, it is off in either mode.
bool isDecadeFilterEnabled(const AlbumMenuContext& context)
{
    if (!context.hasServer || context.hasGenre)
        return false;
    return !context.directMode || kindIn(context.kind, {MusicServerType::jellyfin, MusicServerType::emby});
}

// Off only when a server is present and in direct mode. Unlike the decade filter, it stays on
// without a server and on a genre's page.
bool isAlbumTypeFilterEnabled(const AlbumMenuContext& context)
{
    return !(context.hasServer && context.directMode);
}

QString ratingPanelTitle(bool chinese) { return pick(chinese, "Filter by Rating", QStringLiteral("按评分筛选")); }
QString decadePanelTitle(bool chinese) { return pick(chinese, "Filter by Decade", QStringLiteral("按年代筛选")); }
QString albumTypePanelTitle(bool chinese)
{
    return pick(chinese, "Filter by Album Type", QStringLiteral("按专辑类型筛选"));
}

QList<AlbumMenuEntry> buildAlbumFilterMenu(const AlbumMenuContext& context, const std::optional<FilterItem>& active)
{
    const bool zh = context.chinese;
    QList<AlbumMenuEntry> entries;
    // An Audio Station server gets no Starred entry at all. Without a server the context's kind
    // stays subsonic, so both Starred and the rating entry are shown then.
    if (context.kind != MusicServerType::audioStation) {
        // While the favourites filter is active this entry is disabled rather than checked; the
        // Clear entry is the menu's way out of it.
        AlbumMenuEntry starred = entry(QStringLiteral("starred"), pick(zh, "Starred", QStringLiteral("已收藏")),
                                       !isActive(active, FilterType::favorite));
        starred.filter = FilterItem{FilterType::favorite, true};
        entries << starred;
    }
    // For other kinds the rating entry is left out, whereas decade and album type are always
    // listed and only disabled.
    if (kindIn(context.kind, {MusicServerType::subsonic, MusicServerType::navidrome, MusicServerType::plex}))
        entries << entry(QStringLiteral("rating"), ratingPanelTitle(zh), true);
    entries << entry(QStringLiteral("decade"), decadePanelTitle(zh), isDecadeFilterEnabled(context));
    entries << entry(QStringLiteral("albumType"), albumTypePanelTitle(zh), isAlbumTypeFilterEnabled(context));
    // Any active filter enables Clear, including one chosen in a panel.
    entries << entry(QStringLiteral("clear"), pick(zh, "Clear Filter", QStringLiteral("清除筛选")), active.has_value());
    return entries;
}

QList<AlbumMenuEntry> buildRatingPanel(const std::optional<FilterItem>& active, bool chinese)
{
    // Without a stars filter this is empty, not 0. An empty optional never equals a number, so
    // Unrated, whose value is 0, is not checked by mistake when nothing is filtered.
    const std::optional<int> current =
        isActive(active, FilterType::stars) ? std::optional<int>(active->value.toInt()) : std::nullopt;
    QList<AlbumMenuEntry> entries;
    for (int stars = 5; stars >= 0; --stars) {
        const QString text = stars == 0 ? pick(chinese, "Unrated", QStringLiteral("未评分"))
                                        : QString::number(stars) + (chinese ? QStringLiteral(" 星") : QStringLiteral(" Stars"));
        AlbumMenuEntry e = entry(QStringLiteral("stars%1").arg(stars), text, true, current == stars);
        e.filter = FilterItem{FilterType::stars, stars};
        entries << e;
    }
    return entries;
}

QList<AlbumMenuEntry> buildDecadePanel(const std::optional<FilterItem>& active, int currentYear, bool chinese)
{
    std::optional<int> current;
    // The variant's type is checked before it is read, so a decade filter holding something other
    // than a DecadeRange leaves every entry unchecked.
    if (isActive(active, FilterType::decade) && active->value.metaType() == QMetaType::fromType<DecadeRange>())
        current = active->value.value<DecadeRange>().firstYear;
    QList<AlbumMenuEntry> entries;
    // Counts in tens of years: with currentYear 2024 the loop runs from 197 to 202 and yields 1970
    // to 2020, six entries. A year before 1970 gives an empty list.
    for (int i = 197; i <= currentYear / 10; ++i) {
        const int decade = 10 * i;
        AlbumMenuEntry e = entry(QStringLiteral("decade%1").arg(decade),
                                 QString::number(decade) + (chinese ? QStringLiteral(" 年代") : QStringLiteral(" Decade")),
                                 true, current == decade);
        // The check mark above compares the active range's firstYear with this decade's number, so
        // both must go on naming the decade by its first year.
        e.filter = FilterItem{FilterType::decade, QVariant::fromValue(DecadeRange::of(decade))};
        // The loop climbs, so prepending puts the newest decade first.
        entries.prepend(e);
    }
    return entries;
}

QList<AlbumMenuEntry> buildAlbumTypePanel(const AlbumMenuContext& context, const std::optional<FilterItem>& active)
{
    const bool zh = context.chinese;
    // Decides whether the Single & EP and Compilation entries can be chosen. Live can be chosen
    // for every kind; for kinds not listed here the other two stay visible but disabled.
    const bool typed = kindIn(context.kind, {MusicServerType::subsonic, MusicServerType::navidrome, MusicServerType::jellyfin});
    // Empty unless the active filter is an album type and its variant really holds an AlbumType,
    // so a decade or stars filter checks nothing here.
    const std::optional<AlbumType> current = isActive(active, FilterType::albumType) && active->value.metaType() == QMetaType::fromType<AlbumType>()
                                                 ? std::optional<AlbumType>(active->value.value<AlbumType>())
                                                 : std::nullopt;
    const struct {
        AlbumType type;
        const char* english;
        QString chinese;
        bool enabled;
    } options[] = {
        {AlbumType::live, "Live", QStringLiteral("现场"), true},
        {AlbumType::track, "Single & EP", QStringLiteral("单曲和 EP"), typed},
        {AlbumType::compilation, "Compilation", QStringLiteral("合集"), typed},
    };
    QList<AlbumMenuEntry> entries;
    for (const auto& option : options) {
        // The key is the enum's name, so renaming an AlbumType value changes the key that the
        // menu's users see.
        AlbumMenuEntry e = entry(enumName(option.type), pick(zh, option.english, option.chinese), option.enabled,
                                 current == option.type);
        e.filter = FilterItem{FilterType::albumType, QVariant::fromValue(option.type)};
        entries << e;
    }
    return entries;
}

QList<SortType> supportedAlbumSorts(const AlbumMenuContext& context)
{
    QList<SortType> sorts;
    // Starts from the whole enum, so a SortType added later counts as supported until it is
    // excluded below. It still needs a row in the sort menu's table to be shown.
    for (int i = 0; i < enumCount<SortType>(); ++i)
        sorts << enumFromIndex<SortType>(i);
    // hasServer has to be tested as well, because the kind is also subsonic when there is no
    // server. Of the eight orders in the menu, addTimeDesc, nameAsc and artistAsc remain for such
    // a server.
    if (context.hasServer && context.kind == MusicServerType::subsonic && context.directMode) {
        for (SortType unsupported : {SortType::addTimeAsc, SortType::nameDesc, SortType::artistDesc,
                                     SortType::publishTimeAsc, SortType::publishTimeDesc})
            sorts.removeAll(unsupported);
    }
    return sorts;
}

QList<AlbumMenuEntry> buildAlbumSortMenu(const AlbumMenuContext& context, SortType current)
{
    const bool zh = context.chinese;
    const struct {
        SortType sort;
        const char* english;
        QString chinese;
    } orders[] = {
        {SortType::addTimeAsc, "Sort by Add Time", QStringLiteral("按添加时间排序")},
        {SortType::addTimeDesc, "Sort by Add Time Descending", QStringLiteral("按添加时间倒序")},
        {SortType::nameAsc, "Sort by Album Name", QStringLiteral("按专辑名排序")},
        {SortType::nameDesc, "Sort by Album Name Descending", QStringLiteral("按专辑名倒序")},
        {SortType::artistAsc, "Sort by Artist", QStringLiteral("按艺术家排序")},
        {SortType::artistDesc, "Sort by Artist Descending", QStringLiteral("按艺术家倒序")},
        {SortType::publishTimeAsc, "Sort by Release Date", QStringLiteral("按发行时间排序")},
        {SortType::publishTimeDesc, "Sort by Release Date Descending", QStringLiteral("按发行时间倒序")},
    };
    const QList<SortType> supported = supportedAlbumSorts(context);
    QList<AlbumMenuEntry> entries;
    for (const auto& order : orders) {
        const bool isCurrent = order.sort == current;
        // The check mark follows the current order even if the server does not support it. An
        // unsupported order is listed but disabled, so the menu keeps its eight rows for every
        // server.
        AlbumMenuEntry e = entry(enumName(order.sort), pick(zh, order.english, order.chinese),
                                 !isCurrent && supported.contains(order.sort), isCurrent);
        e.sort = order.sort;
        entries << e;
    }
    return entries;
}

} // namespace velorin
