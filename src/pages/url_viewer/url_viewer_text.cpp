#include "pages/url_viewer/url_viewer_text.h"

#include <QUrl>

namespace velorin {

QString urlViewerText(const QString& url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.password().isEmpty())
        return url;
    return parsed.toString(QUrl::RemovePassword);
}

} // namespace velorin
