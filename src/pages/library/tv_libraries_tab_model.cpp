/*
 * Builds the menu of the TV libraries tab as a list of maps for QML, each with a label, the page
 * to load and the properties to set on it. Songs and folders load the same song list page and
 * differ only in the PageInfo they pass. The labels are picked as the list is built.
 */
#include "pages/library/tv_libraries_tab_model.h"

#include "app/qml/qml_engine_setup.h"
#include "model/app_localizations.h"
#include "player/page_info.h"

namespace velorin {

QVariantList TvLibrariesTabModel::entries()
{
    const AppLocalizations& t = appLocalizations();
    auto p = [&t](const char* en, const char* zh) { return t.pick(QString::fromUtf8(en), QString::fromUtf8(zh)); };
    auto entry = [](const QString& text, const char* page = nullptr, const QVariantMap& properties = {}) {
        return QVariantMap{{QStringLiteral("text"), text},
                           {QStringLiteral("page"), page ? qmlModuleUrl(QString::fromLatin1(page)) : QUrl()},
                           {QStringLiteral("properties"), properties}};
    };
    // a song list embedded in the tab: the side panel instead of a title
    auto list = [](const char* type, const QString& title) {
        PageInfo info;
        info.type = QString::fromLatin1(type);
        info.pageTitle = title;
        return QVariantMap{{QStringLiteral("pageInfo"), info.toJson()}, {QStringLiteral("fullPage"), false}};
    };
    const char* songList = "pages/tv_song_list/TvSongListPage.qml";
    // The order matters: firstPane() returns 1, an index into this list, so Songs must stay
    // second. An entry put before it would change the pane the tab opens on.
    return {
        entry(p("Library List", "资料库列表"), "pages/library/TvLibraryList.qml"),
        entry(p("Songs", "全部音乐"), songList, list("all_music", p("Songs", "全部音乐"))),
        entry(p("Albums", "专辑"), "pages/albums/TvAlbumsPage.qml", {{QStringLiteral("embedded"), true}}),
        entry(p("Artists", "歌手"), "pages/artists/TvArtistsGrid.qml"),
        entry(p("Folders", "文件夹"), songList, list("folder", p("Root folder", "根目录"))),
        entry(p("Genres", "流派"), "pages/genres/GenresPage.qml", {{QStringLiteral("standalone"), false}}),
    };
}

} // namespace velorin
