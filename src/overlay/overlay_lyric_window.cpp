#include "overlay/overlay_lyric_window.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSurfaceFormat>

namespace velorin {

namespace {

constexpr int kSideMargin = 48;
constexpr int kLineExtra = 14;

} // namespace

OverlayLyricWindow::OverlayLyricWindow(bool chinese) : m_chinese(chinese)
{
    QSurfaceFormat format = this->format();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
             | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    placeOnScreen();
}

void OverlayLyricWindow::placeOnScreen()
{
    const PlayerSettings settings = m_state.settings().value_or(PlayerSettings{});
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 720);
    const int height = int(settings.desktopLyricOffset + 2 * (settings.desktopLyricTextSize + kLineExtra) + 8);
    setGeometry(area.x(), area.y(), area.width(), std::max(height, 1));
}

void OverlayLyricWindow::receiveMessage(const QByteArray& message)
{
    const std::optional<PlayerSettings> before = m_state.settings();
    if (!m_state.receiveMessage(message))
        return;
    const std::optional<PlayerSettings> after = m_state.settings();
    if (after && (!before || before->desktopLyricOffset != after->desktopLyricOffset
                  || before->desktopLyricTextSize != after->desktopLyricTextSize))
        placeOnScreen();
    update();
}

void OverlayLyricWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(QPoint(0, 0), size()), Qt::transparent);
    if (!m_state.visible())
        return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const PlayerSettings settings = *m_state.settings();
    QFont font = painter.font();
    font.setPixelSize(std::max(1, int(settings.desktopLyricTextSize)));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    QColor colour = QColor::fromRgba(QRgb(quint32(settings.desktopLyricTextColor)));
    colour.setAlphaF(colour.alphaF() * std::clamp(settings.desktopLyricOpacity, 0.0, 1.0));
    painter.setPen(colour);

    const int lineHeight = int(settings.desktopLyricTextSize) + kLineExtra;
    const QRect column(kSideMargin, int(m_state.columnTop(height())), std::max(0, width() - 2 * kSideMargin), lineHeight);
    // A line wider than the column is cut at its edge.
    painter.setClipRect(column.adjusted(0, 0, 0, lineHeight));
    painter.drawText(column, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, m_state.firstLine(m_chinese));
    if (const std::optional<QString> second = m_state.secondLine())
        painter.drawText(column.translated(0, lineHeight), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, *second);
}

} // namespace velorin
