/*
 * Builds the messages of an import in English or Chinese. The language is asked for at each call,
 * so a text made after a switch follows the new setting, while a string already handed out keeps
 * the old one. The counted messages differ in more than words, as the order of the numbers and the
 * English plural depend on the language.
 */
#include "app/playlist_files/m3u_import_texts.h"

#include "model/app_localizations.h"
#include "model/count_texts.h"

namespace velorin::M3uImportTexts {

namespace {

QString pick(const char* en, const char* zh)
{
    return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh));
}

} // namespace

QString importFailed() { return pick("Import Failed", "导入失败"); }
QString importSuccess() { return pick("Import Success", "导入成功"); }
QString noSongFound() { return pick("No song found", "未找到歌曲"); }

QString matching(qsizetype done, qsizetype all)
{
    return pick("Matching songs %1/%2", "正在匹配歌曲 %1/%2").arg(QString::number(done), QString::number(all));
}

QString adding(qsizetype done, qsizetype all)
{
    return pick("Adding songs %1/%2", "正在添加歌曲 %1/%2").arg(QString::number(done), QString::number(all));
}

QString skipped(qsizetype skipped, qsizetype all)
{
    // The Chinese sentence names the total first, yet %1 stays the skipped count: 3 of 10 reads
    // "10 首歌曲中有 3 首".
    if (appLocalizations().isChinese())
        return QStringLiteral("%2 首歌曲中有 %1 首未在音乐库中找到，已跳过").arg(QString::number(skipped), QString::number(all));
    // The verb follows the skipped count and the noun follows the total, so one missing song takes
    // "was" even in a long list.
    return (skipped == 1 ? QStringLiteral("%1 of %2 was not found in the library and was skipped")
                         : QStringLiteral("%1 of %2 were not found in the library and were skipped"))
        .arg(QString::number(skipped), englishCount(all, QStringLiteral("song"), QStringLiteral("songs")));
}

QString interruptedFinished(const QString& playlistName)
{
    return pick("The interrupted import into \"%1\" is finished", "已完成中断的歌单导入：“%1”").arg(playlistName);
}

QString interruptedIncomplete(const QString& playlistName, std::optional<qsizetype> added, qsizetype all)
{
    if (!added)
        return pick("The import into the playlist \"%1\" was interrupted and could not be finished: the playlist is incomplete.",
                    "歌单“%1”的导入被中断，未能完成：歌单不完整。")
            .arg(playlistName);
    // The arg() call with several strings replaces all places in one pass, so a playlist name that
    // itself contains "%2" is left as it is.
    return pick("The import into the playlist \"%1\" was interrupted and could not be finished: it holds %2 of the %3.",
                "歌单“%1”的导入被中断，未能完成：%3 首歌曲中只添加了 %2 首。")
        .arg(playlistName, QString::number(*added),
             appLocalizations().isChinese() ? QString::number(all) : englishCount(all, QStringLiteral("song"), QStringLiteral("songs")));
}

} // namespace velorin::M3uImportTexts
