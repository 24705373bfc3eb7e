/*
 * Looks up the newest published version and words it for the update dialog. refreshLatestVersion
 * marks the model as checking, awaits fetchLatestVersion and stores what it gives, so a failed
 * check replaces an earlier result with none.
 */
#include "app/update/update_check.h"

#include "app/maker/maker_addresses.h"
#include "app/models/update_model.h"
#include "base/logging.h"
#include "server/http/general_http_client.h"
#include "server/http/http_client.h"

#include <QJsonObject>
#include <QPointer>

namespace velorin {

QCoro::Task<std::optional<UpdateInfo>> fetchLatestVersion(HttpClient& client)
{
    const QUrl url(makerAddresses().updateFile);
    if (!isTrustedDownloadUrl(url))
        co_return std::nullopt;
    // Request and parsing share one try, so an exception from either ends as the same empty
    // result.
    try {
        HttpRequestOptions options;
        options.connectTimeoutMs = kGeneralConnectTimeoutMs;
        options.maxBodyBytes = 1024 * 1024;
        const HttpResponse response = co_await client.get(url, options);
        const QJsonValue json = response.json();
        if (!json.isObject())
            co_return std::nullopt;
        co_return UpdateInfo::fromJson(json.toObject());
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> refreshLatestVersion(UpdateModel& model, HttpClient& client)
{
    // The model can be destroyed while the request is pending; the guard is then null and the
    // coroutine ends without touching the dead reference.
    QPointer<UpdateModel> guard(&model);
    model.setChecking(true);
    std::optional<UpdateInfo> info = co_await fetchLatestVersion(client);
    if (!guard)
        co_return;
    // Logged first, because the next line moves the info away.
    logInfo(QStringLiteral("最新版本: ") + (info ? info->version : QStringLiteral("null")));
    model.setLatestVersion(std::move(info));
    model.setChecking(false);
}

UpdateDialogTexts updateDialogTexts(const UpdateInfo& info, bool chinese)
{
    // Version 1.2.0 with build 7 reads "1.2.0(7)".
    const QString versionText = info.version + u'(' + QString::number(info.build) + u')';
    if (chinese)
        return {QStringLiteral("最新版本: ") + versionText, QStringLiteral("更新内容:"), info.list, QStringLiteral("前往下载页")};
    return {QStringLiteral("Latest version is ") + versionText, QStringLiteral("Update content:"), info.enList,
            QStringLiteral("Go to download page")};
}

} // namespace velorin
