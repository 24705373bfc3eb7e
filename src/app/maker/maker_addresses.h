#pragma once

#include <QString>
#include <QUrl>

namespace velorin {

// The outside addresses the settings pages reach: the maker's web site, documentation, file host,
// issue tracker and feedback mail, the quote service and the Baidu developer site. Tests point
// them at a local fake; the program may override each with an environment variable
// (VELORIN_SITE_URL, VELORIN_UPDATE_URL, VELORIN_QUOTE_URL).
struct MakerAddresses {
    QString site;           // web site and documentation: site + "/docs/…"
    QString updateFile;     // the latest-version file
    QString quoteService;   // the Hitokoto sentence endpoint
    QString quoteSite;      // the Hitokoto site, linked from the custom content page
    QString issueTracker;
    QString feedbackMail;
    QString baiduDeveloper; // where a Baidu translation app id is applied for

    QUrl sitePage(const QString& path) const { return QUrl(site + path); }
};

MakerAddresses& makerAddresses();

// Whether a downloaded file may come from `url`: https, or plain http to this machine (tests).
bool isTrustedDownloadUrl(const QUrl& url);

} // namespace velorin
