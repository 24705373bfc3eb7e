/*
 * Paints a text as a QR code with the app icon over its middle. Setting a new text encodes it at
 * once into a module matrix, and painting only reads that matrix, so a new colour or size needs no
 * encoding. The icon is drawn last, over a space the modules leave free.
 */
#include "pages/url_viewer/qr_code_item.h"

#include "app/pictures/app_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace velorin {

namespace {
// Left free on each side of the code, so 21 modules are laid out on a grid of 25.
constexpr int kQuietModules = 2;
}

QrCode::QrCode(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_icon(std::make_unique<QSvgRenderer>(QString::fromLatin1(pictures::appIcon)))
{
    m_matrix = encodeQr(m_text, kCorrection);
}

QrCode::~QrCode() = default;

void QrCode::setText(const QString& text)
{
    // An unchanged text is skipped only while it has a matrix; if the last encoding gave none, it
    // is tried again.
    if (text == m_text && m_matrix.size > 0)
        return;
    m_text = text;
    m_matrix = encodeQr(text, kCorrection);
    emit textChanged();
    update();
}

void QrCode::setColor(const QColor& color)
{
    m_color = color;
    emit textChanged();
    update();
}

QRectF QrCode::iconRect(qreal side)
{
    // A side of 200 gives a 40 × 40 icon at (80, 80).
    const qreal icon = side * kIconShare;
    return {(side - icon) / 2, (side - icon) / 2, icon, icon};
}

void QrCode::paint(QPainter* painter)
{
    if (m_matrix.size == 0)
        return;
    const qreal side = std::min(width(), height());
    // For 21 modules and a side of 250, a module is 10 wide and the first one starts at 20.
    const qreal module = side / (m_matrix.size + 2 * kQuietModules);
    const qreal origin = kQuietModules * module;
    const QRectF icon = iconRect(side);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    const int n = m_matrix.size;
    // the three position marks, whose corners a reader checks along their diagonals
    auto inEye = [n](int x, int y) { return (x < 7 || x >= n - 7) && (y < 7 || (y >= n - 7 && x < 7)); };
    const qreal corner = m_rounded ? module * 0.3 : 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Cells are 2 % larger than their step so that neighbours overlap; exact edges could
            // show thin seams under antialiasing.
            const QRectF cell(origin + x * module, origin + y * module, module * 1.02, module * 1.02);
            // A module that overlaps the icon even partly is dropped whole. In rounded mode the
            // position marks are left to the block below.
            if (m_matrix.at(x, y) && !cell.intersects(icon) && !(m_rounded && inEye(x, y)))
                painter->drawRoundedRect(cell, corner, corner);
        }
    if (m_rounded) {
        // each mark drawn whole, a rounded ring around a rounded square, so its diagonals stay dark
        for (const QPointF& at : {QPointF(0, 0), QPointF(n - 7, 0), QPointF(0, n - 7)}) {
            const QPointF topLeft(origin + at.x() * module, origin + at.y() * module);
            QPainterPath ring;
            // Odd-even filling turns the inner 5 × 5 rectangle into a hole, leaving a ring one
            // module thick inside the 7 × 7 mark.
            ring.setFillRule(Qt::OddEvenFill);
            ring.addRoundedRect(QRectF(topLeft, QSizeF(7 * module, 7 * module)), 2 * module, 2 * module);
            ring.addRoundedRect(QRectF(topLeft + QPointF(module, module), QSizeF(5 * module, 5 * module)), 1.4 * module,
                                1.4 * module);
            painter->drawPath(ring);
            painter->drawRoundedRect(QRectF(topLeft + QPointF(2 * module, 2 * module), QSizeF(3 * module, 3 * module)),
                                     module, module);
        }
    }
    m_icon->render(painter, icon);
}

} // namespace velorin
