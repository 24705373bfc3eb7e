#include "pages/library/tv_libraries_tab_model.h"

#include "model/app_localizations.h"
#include "player/page_info.h"

namespace velorin {

QVariantList TvLibrariesTabModel::entries()
{
    const AppLocalizations& t = appLocalizations();
    auto p = [&t](const char* en, const char* zh) { return t.pick(QString::fromUtf8(en), QString::fromUtf8(zh)); };
    auto entry = [](const QString& text, const QVariantMap& pageInfo = {}) {
        return QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("pageInfo"), pageInfo}};
    };
    auto list = [](const char* type, const QString& title) {
        PageInfo info;
        info.type = QString::fromLatin1(type);
        info.pageTitle = title;
        return info.toJson();
    };
    return {
        entry(p("Library List", "资料库列表")),
        entry(p("Songs", "全部音乐"), list("all_music", p("Songs", "全部音乐"))),
        entry(p("Albums", "专辑")),
        entry(p("Artists", "歌手")),
        entry(p("Folders", "文件夹"), list("folder", p("Root folder", "根目录"))),
        entry(p("Genres", "流派")),
    };
}

} // namespace velorin
