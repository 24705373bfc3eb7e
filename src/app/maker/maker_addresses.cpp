/*
 * Builds the table of outside addresses on first use and decides which download URLs are accepted.
 * The table is handed out by mutable reference, so a change made through it is seen by later
 * callers.
 */
#include "app/maker/maker_addresses.h"

#include <QHostAddress>

namespace velorin {
namespace {

QString fromEnvironment(const char* name, const char* fallback)
{
    const QString value = qEnvironmentVariable(name);
    // A variable set to an empty string counts as unset and cannot blank an address.
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

MakerAddresses programAddresses()
{
    MakerAddresses a;
    a.site = fromEnvironment("VELORIN_SITE_URL", "https://velorin.example");
    a.updateFile = fromEnvironment("VELORIN_UPDATE_URL", "https://files.velorin.example/velorin/latest_version.json");
    a.quoteService = fromEnvironment("VELORIN_QUOTE_URL", "https://v1.hitokoto.cn/");
    a.quoteSite = QStringLiteral("https://hitokoto.cn");
    a.issueTracker = QStringLiteral("https://github.com/velorin/velorin/issues");
    a.feedbackMail = QStringLiteral("feedback@velorin.example");
    a.baiduDeveloper = QStringLiteral("https://fanyi-api.baidu.com");
    return a;
}

} // namespace

MakerAddresses& makerAddresses()
{
    static MakerAddresses addresses = programAddresses();
    return addresses;
}

bool isTrustedDownloadUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

} // namespace velorin
