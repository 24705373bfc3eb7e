/*
 * Ties page names to the URLs of their QML files for the server-setup, library, transfer and URL
 * viewer pages. Apart from the sign-in page, the same names and paths stand in the route table, so
 * a moved file has to be changed in both places.
 */
#include "app/router/server_setup_pages.h"

#include "app/qml/qml_engine_setup.h"
#include "app/router/app_router.h"

namespace velorin {

void registerServerSetupPages()
{
    auto page = [](const char* name, const char* file) {
        RoutePages::registerPage(QString::fromLatin1(name), qmlModuleUrl(QString::fromLatin1(file)));
    };
    // The one entry whose name differs from its file: ServerKindPage is shown by SignInPage.qml.
    page("ServerKindPage", "pages/server_setup/SignInPage.qml");
    page("LibraryListPage", "pages/library/LibraryListPage.qml");
    page("LibraryDetailPage", "pages/library/LibraryDetailPage.qml");
    page("LibraryNicknamePage", "pages/library/LibraryNicknamePage.qml");
    page("LibraryPasswordPage", "pages/library/LibraryPasswordPage.qml");
    page("ServerHostsPage", "pages/hosts/ServerHostsPage.qml");
    page("ServerHostEditPage", "pages/hosts/ServerHostEditPage.qml");
    page("UrlViewerPage", "pages/url_viewer/UrlViewerPage.qml");
    page("DataTransferPage", "pages/transfer/DataTransferPage.qml");
    page("QrReceivePage", "pages/transfer/QrReceivePage.qml");
    page("QrScanPage", "pages/transfer/QrScanPage.qml");
}

} // namespace velorin
