/*
 * Supplies the URL viewer with its title and the text to show. Copying takes that same shown text
 * rather than the raw m_url, so the clipboard matches what is on screen.
 */
#include "pages/url_viewer/url_viewer_controller.h"

#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "pages/url_viewer/url_viewer_text.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velorin {

QString UrlViewerController::shownUrl() const { return urlViewerText(m_url); }

QString UrlViewerController::title() { return appLocalizations().pick(QStringLiteral("URL Viewer"), QStringLiteral("URL 查看器")); }

void UrlViewerController::copy()
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(shownUrl());
    showSuccessToast(appLocalizations().pick(QStringLiteral("Copy Success"), QStringLiteral("复制成功")));
}

} // namespace velorin
