/*
 * Turns the last recorded lyric API exchange into a list of titled text sections for display. The
 * constructor fills the list through refresh(), and later calls rebuild it from the record held at
 * that moment; in between, the page keeps showing its own copy. The URL and both header lists pass
 * through masking before they are stored in a section.
 */
#include "http_info_controller.h"

#include "base/secret_mask.h"
#include "base/viewer_header_mask.h"
#include "pages/settings/settings_texts.h"
#include "server/http/last_lyric_api_request.h"

namespace velorin {
namespace {

// Gives one "name: value" line per header in list order, without a trailing line break.
QString headerLines(const HeaderList& headers)
{
    QStringList lines;
    for (const auto& [name, value] : headers)
        lines << QString::fromUtf8(name) + QStringLiteral(": ") + QString::fromUtf8(value);
    return lines.join(u'\n');
}

QVariantMap section(const char* key, const QString& title, const QString& text)
{
    return {{QStringLiteral("key"), QString::fromLatin1(key)}, {QStringLiteral("title"), title}, {QStringLiteral("text"), text}};
}

} // namespace

HttpInfoController::HttpInfoController(QObject* parent) : QObject(parent)
{
    refresh();
}

QVariantMap HttpInfoController::texts()
{
    return settingsTexts({{"title", "Latest Request", "最新请求"}, {"refresh", "Refresh", "刷新"}});
}

void HttpInfoController::refresh()
{
    // Clearing first means that with no recorded request the page ends up with no sections.
    m_sections.clear();
    if (const std::optional<LastLyricApiRequest> request = lastLyricApiRequest()) {
        // masked once more: a record made by other code must not show its secrets either
        m_sections << section("url", settingsText("Request Address", "请求地址"), maskUrl(request->url));
        m_sections << section("method", settingsText("Request Method", "请求方式"), request->method);
        if (!request->requestHeaders.isEmpty())
            m_sections << section("requestHeaders", settingsText("Request Header", "请求头"),
                                  headerLines(maskHeadersForViewer(request->requestHeaders)));
        // The response parts are tested one by one, so an exchange without an answer still shows
        // its request sections.
        if (request->statusCode)
            m_sections << section("status", settingsText("Response Code", "响应码"), QString::number(*request->statusCode));
        if (request->responseHeaders && !request->responseHeaders->isEmpty())
            m_sections << section("responseHeaders", settingsText("Response Header", "响应头"),
                                  headerLines(maskHeadersForViewer(*request->responseHeaders)));
        if (request->responseBody)
            m_sections << section("body", settingsText("Response Body", "响应体"), *request->responseBody);
    }
    emit changed();
}

} // namespace velorin
