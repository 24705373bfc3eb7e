#include "pages/url_viewer/qr_code_item.h"

#include <QPainter>

namespace velorin {

namespace {
constexpr int kQuietModules = 2;
}

QrCode::QrCode(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    m_matrix = encodeQr(m_text);
}

void QrCode::setText(const QString& text)
{
    if (text == m_text && m_matrix.size > 0)
        return;
    m_text = text;
    m_matrix = encodeQr(text);
    emit textChanged();
    update();
}

void QrCode::setColor(const QColor& color)
{
    m_color = color;
    emit textChanged();
    update();
}

void QrCode::paint(QPainter* painter)
{
    if (m_matrix.size == 0)
        return;
    const qreal side = std::min(width(), height());
    const qreal module = side / (m_matrix.size + 2 * kQuietModules);
    const qreal origin = kQuietModules * module;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    for (int y = 0; y < m_matrix.size; ++y)
        for (int x = 0; x < m_matrix.size; ++x)
            if (m_matrix.at(x, y))
                painter->drawRoundedRect(QRectF(origin + x * module, origin + y * module, module * 1.02, module * 1.02),
                                         m_rounded ? module * 0.3 : 0, m_rounded ? module * 0.3 : 0);
}

} // namespace velorin
