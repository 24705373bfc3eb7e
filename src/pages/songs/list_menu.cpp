/*
 * Decides which entries the "More" menu of a song list offers and converts them to maps for QML,
 * and supplies the counts and ids of daily recommendations. listMenuItems works from the list kind
 * and the given state, and listMenuVariant translates its result; neither keeps anything between
 * calls.
 */
#include "pages/songs/list_menu.h"

#include "model/app_localizations.h"
#include "server/auth/crypto_text.h"

#include <QDate>
#include <QVariantMap>

namespace velorin {

namespace {

QString pick(const char* en, const char* zh)
{
    return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh));
}

} // namespace

QList<ListMenuItem> listMenuItems(const QString& kind, const ListMenuState& state)
{
    const bool playlist = kind == QLatin1String("song_list");
    const bool suggest = kind == QLatin1String("suggest");
    QList<ListMenuItem> items;
    if (playlist || suggest || kind == QLatin1String("starred_music"))
        items << ListMenuItem{QStringLiteral("refresh"), pick("Refresh Now", "立即刷新")};
    // Without a known server an album gets no favourite entry.
    if (kind == QLatin1String("album") && state.server && state.server->kind != MusicServerType::audioStation)
        items << ListMenuItem{QStringLiteral("favorite"), state.albumStarred ? pick("Remove from Favorites", "不喜欢了")
                                                                             : pick("Add to Favorites", "喜欢")};
    items << ListMenuItem{QStringLiteral("downloadAll"), pick("Download All", "下载全部")};
    // Listed for every kind; a list that cannot be sorted shows it disabled.
    items << ListMenuItem{QStringLiteral("sort"), pick("Sort Method", "排序方式"), state.canSort};
    if (suggest)
        items << ListMenuItem{QStringLiteral("suggestionSize"), pick("Adjust Recommendation Count", "调整推荐数量")};
    // An item without a key is a separator. The export entry follows in every case, so this line
    // is not left at the end of the menu.
    items << ListMenuItem{};
    if (playlist) {
        items << ListMenuItem{QStringLiteral("rename"), pick("Rename Playlist", "重命名歌单")};
        // Disabled only when a server is known and in direct mode; with no server it stays
        // enabled.
        items << ListMenuItem{QStringLiteral("importPlaylist"), pick("Import Playlist", "导入歌单"),
                              !state.server || !state.server->directMode};
    }
    items << ListMenuItem{QStringLiteral("exportPlaylist"), pick("Export Playlist", "导出歌单")};
    if (playlist)
        items << ListMenuItem{QStringLiteral("delete"), pick("Delete Playlist", "删除歌单")};
    if (state.canDeleteFiles) {
        items << ListMenuItem{};
        items << ListMenuItem{QStringLiteral("deleteAll"), pick("Delete File", "删除文件")};
    }
    return items;
}

QVariantList listMenuVariant(const QList<ListMenuItem>& items)
{
    // The separator flag is derived here, so QML need not know the rule about empty keys.
    QVariantList out;
    for (const ListMenuItem& item : items)
        out << QVariantMap{{QStringLiteral("key"), item.key},
                           {QStringLiteral("label"), item.label},
                           {QStringLiteral("enabled"), item.enabled},
                           {QStringLiteral("separator"), item.key.isEmpty()}};
    return out;
}

QList<int> dailyCountOptions() { return {50, 100, 150, 200}; }

QString dailyCountLabel(int count)
{
    // The English text has no unit: 50 gives "50 " in English and "50 首" in Chinese.
    return QString::number(count) + pick(" ", " 首");
}

QString newSuggestionListId(const QDate& today)
{
    // The random tail tells apart lists made on the same day. Ten characters of date, the blank
    // and nine more make 20.
    return today.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + randomAlnum(9);
}

} // namespace velorin
