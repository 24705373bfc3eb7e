/*
 * Hands addresses to the desktop through a replaceable opener, after undoing two percent escapes.
 * A refused address or a standard exception ends in the log.
 */
#include "app/links/open_link.h"

#include "base/logging.h"
#include "base/secret_mask.h"

#include <QDesktopServices>

namespace velorin {
namespace {

UrlOpener& opener()
{
    static UrlOpener current;
    return current;
}

} // namespace

void setUrlOpener(UrlOpener value)
{
    opener() = std::move(value);
}

bool openUrlWithDesktop(const QUrl& url)
{
    // An empty std::function tests false, so setUrlOpener({}) brings QDesktopServices back.
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

QString linkAddress(QString address)
{
    // The match is case-sensitive and taken once: "a%3Ab%3Ac" becomes "a:b%3Ac", and "%3a" stays
    // as it is.
    const qsizetype colon = address.indexOf(QLatin1String("%3A"));
    if (colon >= 0)
        address.replace(colon, 3, u':');
    const qsizetype hash = address.indexOf(QLatin1String("%23"));
    if (hash >= 0)
        address.replace(hash, 3, u'#');
    return address;
}

void openLink(const QString& address)
{
    try {
        const QString link = linkAddress(address);
        logInfo(QStringLiteral("跳转链接：") + maskSecrets(link));
        if (!openUrlWithDesktop(QUrl(link)))
            logError(QStringLiteral("链接跳转失败：") + maskSecrets(link));
    } catch (const std::exception& e) {
        logError(QStringLiteral("链接跳转失败：") + QString::fromUtf8(e.what()));
    }
}

} // namespace velorin
