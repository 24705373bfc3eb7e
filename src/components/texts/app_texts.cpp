/*
 * Supplies the shared controls' texts in the language in force. Some come ready from
 * AppLocalizations, others are English and Chinese pairs held here and chosen at the call. Each
 * C++ call therefore reads the current language, whereas the QML properties are constant and send
 * no change signal, so existing bindings do not follow a switch.
 */
#include "components/texts/app_texts.h"

#include "model/app_localizations.h"
#include "settings/global_settings.h"

namespace velorin {

bool AppTexts::chinese() { return appLocalizations().isChinese(); }
QString AppTexts::unknownError() { return appLocalizations().unknownError(); }
QString AppTexts::loading() { return appLocalizations().loading(); }
QString AppTexts::tips() { return appLocalizations().tips(); }
QString AppTexts::confirm() { return appLocalizations().confirm(); }
QString AppTexts::cancel() { return appLocalizations().cancel(); }
QString AppTexts::emptyListText() { return appLocalizations().emptyListText(); }
QString AppTexts::autoPlay() { return appLocalizations().autoPlay(); }
QString AppTexts::mobileStreamPrompt() { return appLocalizations().mobileStreamPrompt(); }
QString AppTexts::lift() { return appLocalizations().lift(); }
QString AppTexts::liftThisTimeOnly() { return appLocalizations().liftThisTimeOnly(); }

// shared rows and sheets
QString AppTexts::unknownDuration() { return appLocalizations().pick(QStringLiteral("Unknown Duration"), QStringLiteral("未知时长")); }
QString AppTexts::addToPlaylist() { return appLocalizations().pick(QStringLiteral("Add"), QStringLiteral("添加到")); }
QString AppTexts::createPlaylist() { return appLocalizations().pick(QStringLiteral("Create Playlist"), QStringLiteral("创建歌单")); }

QString AppTexts::blankTextRefused()
{
    return appLocalizations().pick(QStringLiteral("The name cannot be spaces only"), QStringLiteral("名称不能只有空格"));
}

QString AppTexts::loadMoreText(bool failed, bool loading, const QString& quote)
{
    const AppLocalizations& texts = appLocalizations();
    // The checks run in order of priority: a failure hides the loading text even when both flags
    // are set.
    if (failed)
        return texts.loadError();
    if (loading)
        return texts.loading();
    if (!quote.isEmpty())
        return quote;
    // Trimming serves only the test for blankness: a tip of spaces falls through to the standard
    // text, while any other is returned with its spaces intact.
    const auto& tip = GlobalSettings::instance().customContent.listEndingTips;
    if (tip && !tip->trimmed().isEmpty())
        return *tip;
    return texts.noMoreData();
}

// Server actions on songs and the artist page opener.
namespace {
// Takes plain char literals and decodes them as UTF-8, which the Chinese texts need to come out
// intact. Both languages must be given at each call.
QString pick(const char* english, const char* chinese)
{
    return appLocalizations().isChinese() ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}
} // namespace

QString AppTexts::offlineOperationRefused()
{
    return pick("Currently in offline mode, operation not allowed", "当前处于离线模式，无法操作");
}
QString AppTexts::operationFailed() { return pick("Operation failed", "操作失败"); }
QString AppTexts::operationSuccessful() { return pick("Operation successful", "操作成功"); }
QString AppTexts::requestResourceNotFound() { return pick("Request resource not found", "请求的资源不存在"); }
QString AppTexts::failedToGetArtistInfo() { return pick("Failed to get artist info", "未查询到歌手信息"); }

} // namespace velorin
