#include "pages/transfer/frame_source.h"

#include <QImageReader>

namespace velorin {

bool ImageFileFrameSource::load(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // A camera frame is small; a huge file is not worth decoding on the UI thread.
    if (reader.size().isValid() && qint64(reader.size().width()) * reader.size().height() > 40'000'000) {
        m_detail = QStringLiteral("picture too large");
        emit stateChanged();
        return false;
    }
    const QImage picture = reader.read();
    if (picture.isNull()) {
        m_detail = reader.errorString();
        emit stateChanged();
        return false;
    }
    m_picture = picture;
    m_detail.clear();
    emit stateChanged();
    emit frame(m_picture);
    return true;
}

} // namespace velorin
