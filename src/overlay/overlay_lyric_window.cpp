#include "overlay/overlay_lyric_window.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSurfaceFormat>

#include <cmath>

namespace velorin {

namespace {

constexpr int kSideMargin = 48;
constexpr int kLineExtra = 14;
constexpr double kScrollSpeed = 40.0;   // pixels a second
constexpr int kScrollPauseMs = 1000;
constexpr int kScrollFrameMs = 33;

QFont lineFont(const PlayerSettings& settings)
{
    QFont font;
    font.setPixelSize(std::max(1, int(settings.desktopLyricTextSize)));
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

OverlayLyricWindow::OverlayLyricWindow(bool chinese) : m_chinese(chinese)
{
    QSurfaceFormat format = this->format();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
             | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    placeOnScreen();
    m_scroll.setInterval(kScrollFrameMs);
    connect(&m_scroll, &QTimer::timeout, this, [this] { update(); });
}

void OverlayLyricWindow::updateScrolling()
{
    bool overflows = false;
    if (m_state.visible()) {
        const QFontMetrics metrics(lineFont(*m_state.settings()));
        const int column = width() - 2 * kSideMargin;
        overflows = metrics.horizontalAdvance(m_state.firstLine(m_chinese)) > column
                    || metrics.horizontalAdvance(m_state.secondLine().value_or(QString())) > column;
    }
    if (overflows) {
        m_scrollClock.start();
        m_scroll.start();
    } else {
        m_scroll.stop();
    }
}

double OverlayLyricWindow::scrollOffset(int overflow) const
{
    if (overflow <= 0 || !m_scroll.isActive())
        return 0;
    // one run moves the text by its overflow, then it waits at the start again
    const double runMs = 1000.0 * overflow / kScrollSpeed;
    const double at = std::fmod(double(m_scrollClock.elapsed()), runMs + kScrollPauseMs);
    return at < kScrollPauseMs ? 0 : (at - kScrollPauseMs) * kScrollSpeed / 1000.0;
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
    updateScrolling();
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
    painter.setFont(lineFont(settings));
    QColor colour = QColor::fromRgba(QRgb(quint32(settings.desktopLyricTextColor)));
    colour.setAlphaF(colour.alphaF() * std::clamp(settings.desktopLyricOpacity, 0.0, 1.0));
    painter.setPen(colour);

    const int lineHeight = int(settings.desktopLyricTextSize) + kLineExtra;
    const QRect column(kSideMargin, int(m_state.columnTop(height())), std::max(0, width() - 2 * kSideMargin), lineHeight);
    painter.setClipRect(QRect(column.left(), column.top(), column.width(), 2 * lineHeight));
    auto drawLine = [&](const QString& text, int top) {
        const int overflow = painter.fontMetrics().horizontalAdvance(text) - column.width();
        if (overflow <= 0) {
            painter.drawText(QRect(column.left(), top, column.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);
            return;
        }
        const int x = column.left() - int(scrollOffset(overflow));
        painter.drawText(QRect(x, top, column.width() + overflow, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    };
    drawLine(m_state.firstLine(m_chinese), column.top());
    if (const std::optional<QString> second = m_state.secondLine())
        drawLine(*second, column.top() + lineHeight);
}

} // namespace velorin
