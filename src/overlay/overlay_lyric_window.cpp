/*
 * Draws the desktop lyric in a frameless top-most window with two forms: a click-through band
 * where translucency works, an opaque draggable strip where it does not. place() is the hub: it
 * checks the form again, gets the rectangle from overlayGeometry() and sets the visibility;
 * messages, drops, the compositor poll and X11 events lead to it. receiveMessage() feeds m_state,
 * which placement, scrolling and painting read. The native event filter only starts zero-length
 * timers, so a burst of X11 events ends in one place() or raise().
 */
#include "overlay/overlay_lyric_window.h"

#include "lyrics/desktop_lyric/overlay_placement.h"
#include "overlay/x11_desktop.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSurfaceFormat>

#include <cmath>

namespace velorin {

namespace {

constexpr int kSideMargin = 48;
constexpr int kStripSideMargin = 24;
constexpr int kLineExtra = 14;
constexpr double kScrollSpeed = 40.0;   // pixels a second
constexpr int kScrollPauseMs = 1000;
constexpr int kScrollFrameMs = 33;
constexpr int kCompositorCheckMs = 2000;
const QColor kStripColour(0x1c, 0x1c, 0x1e);

// Measuring in updateScrolling() and painting must use this same font, or a line judged to fit
// could overflow.
QFont lineFont(const PlayerSettings& settings)
{
    QFont font;
    // Qt ignores a pixel size of zero or less, so smaller settings are raised to 1.
    font.setPixelSize(std::max(1, int(settings.desktopLyricTextSize)));
    font.setWeight(QFont::Bold);
    return font;
}

// A text size of 30 gives a line of 30 + 14 = 44 pixels.
int lineHeightOf(const PlayerSettings& settings)
{
    return int(settings.desktopLyricTextSize) + kLineExtra;
}

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// A compositor shows translucent windows; every Wayland desktop is one.
bool windowSystemSeesThrough() { return !onX11() || x11CompositorRunning(); }

} // namespace

// The window to keep clear of is kept only on X11, so later code need not ask for the platform
// again. The form is known before the flags are set, so the closing place() normally only
// positions the window.
OverlayLyricWindow::OverlayLyricWindow(bool chinese, std::optional<OverlayKeepClear> keepClear, OverlayStripPlace stripPlace)
    : m_chinese(chinese)
    , m_keepClear(onX11() ? keepClear : std::nullopt)
    , m_seeThrough(windowSystemSeesThrough())
    , m_stripPlace(std::move(stripPlace))
{
    if (!m_seeThrough)
        m_dragged = m_stripPlace.load();
    // The alpha channel must be asked for before the native window is created, or the band's
    // transparent fill would not let the desktop through.
    QSurfaceFormat format = this->format();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setFlags(flagsFor(m_seeThrough));
    setCursor(Qt::SizeAllCursor);
    m_scroll.setInterval(kScrollFrameMs);
    // A tick only repaints; the offset comes from m_scrollClock, so a late tick does not slow the
    // text.
    connect(&m_scroll, &QTimer::timeout, this, [this] { update(); });
    // Starting the timer again before it fires restarts it, so many events in a row lead to one
    // place().
    m_replace.setSingleShot(true);
    m_replace.setInterval(0);
    connect(&m_replace, &QTimer::timeout, this, &OverlayLyricWindow::place);
    if (onX11()) {
        m_compositorWatch.setInterval(kCompositorCheckMs);
        connect(&m_compositorWatch, &QTimer::timeout, this, [this] {
            if (windowSystemSeesThrough() != m_seeThrough)
                place();
        });
        m_compositorWatch.start();
    }
    m_raise.setSingleShot(true);
    m_raise.setInterval(0);
    // The form or visibility may have changed since the timer was started, so both are checked
    // again here.
    connect(&m_raise, &QTimer::timeout, this, [this] {
        if (m_seeThrough && isVisible())
            raise();
    });
    // The filter sees only what the X server sends to this connection, hence the two requests for
    // events first.
    if (onX11()) {
        if (m_keepClear)
            x11WatchWindow(m_keepClear->window);
        x11WatchTopLevels();
        QGuiApplication::instance()->installNativeEventFilter(this);
    }
    place();
}

Qt::WindowFlags OverlayLyricWindow::flagsFor(bool seeThrough) const
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                            | Qt::NoDropShadowWindowHint;
    if (!seeThrough)
        return flags;
    flags |= Qt::WindowTransparentForInput;
    // A window manager frames a managed window, and the frame takes the clicks the empty input
    // shape lets through; the band is left to itself and keeps itself on top.
    if (onX11())
        flags |= Qt::X11BypassWindowManagerHint;
    return flags;
}

// The application object may already be gone, so it is checked before use.
OverlayLyricWindow::~OverlayLyricWindow()
{
    if (onX11() && QGuiApplication::instance())
        QGuiApplication::instance()->removeNativeEventFilter(this);
}

// The first line's rectangle in window coordinates; the second line lies one line height lower. A
// strip 1000 wide gives a column of 1000 - 48 = 952 starting at 24; a window narrower than its
// margins gives width 0.
QRect OverlayLyricWindow::column(int lineHeight) const
{
    const int margin = m_seeThrough ? kSideMargin : kStripSideMargin;
    const int top = m_seeThrough ? 0 : kOverlayStripPadding;
    return QRect(margin, top, std::max(0, width() - 2 * margin), lineHeight);
}

// Needs the window's final width, so it runs after place(). The clock restarts with the timer, so
// a new text begins with the pause.
void OverlayLyricWindow::updateScrolling()
{
    bool overflows = false;
    if (m_state.visible()) {
        const QFontMetrics metrics(lineFont(*m_state.settings()));
        const int width = column(0).width();
        overflows = metrics.horizontalAdvance(m_state.firstLine(m_chinese)) > width
                    || metrics.horizontalAdvance(m_state.secondLine().value_or(QString())) > width;
    }
    if (overflows) {
        m_scrollClock.start();
        m_scroll.start();
    } else {
        m_scroll.stop();
    }
}

// With an overflow of 80 a run takes 2000 ms and the cycle 3000 ms: at 2000 ms the offset is (2000
// - 1000) * 40 / 1000 = 40, and at 3000 ms it is 0 again. Two lines of different overflow keep
// their own cycles.
double OverlayLyricWindow::scrollOffset(int overflow) const
{
    if (overflow <= 0 || !m_scroll.isActive())
        return 0;
    // one run moves the text by its overflow, then it waits at the start again
    const double runMs = 1000.0 * overflow / kScrollSpeed;
    const double at = std::fmod(double(m_scrollClock.elapsed()), runMs + kScrollPauseMs);
    return at < kScrollPauseMs ? 0 : (at - kScrollPauseMs) * kScrollSpeed / 1000.0;
}

void OverlayLyricWindow::place()
{
    const bool seeThrough = windowSystemSeesThrough();
    if (seeThrough != m_seeThrough) {
        // A compositor started or stopped: the window takes its other form as a new native
        // window. Hidden and shown again with the window manager's hint changed, it may come
        // back inside the frame the manager has not let go of yet, and stay unseen.
        m_seeThrough = seeThrough;
        // the band is not dragged; a strip again goes where the user left the last one
        m_dragged = seeThrough ? std::nullopt : m_stripPlace.load();
        // destroy() also hides the window, so the visibility is read first; the new flags are set
        // before showing creates the next native window.
        const bool shown = isVisible();
        destroy();
        setFlags(flagsFor(seeThrough));
        setVisible(shown);
    }
    const PlayerSettings settings = m_state.settings().value_or(PlayerSettings{});
    const QScreen* screen = QGuiApplication::primaryScreen();
    OverlayPlacement p;
    p.screen = screen ? screen->geometry() : QRect(0, 0, 1280, 720);
    p.seeThrough = m_seeThrough;
    p.columnTop = m_state.columnTop(p.screen.height());
    p.lineHeight = lineHeightOf(settings);
    // The band has room for two lines whatever the display type; only the strip shrinks to one.
    p.lines = m_seeThrough || settings.desktopLyricDisplayType != DesktopLyricDisplayType::singleLine ? 2 : 1;
    p.dragged = m_dragged;
    if (!m_seeThrough && m_keepClear) {
        if (const std::optional<QRect> window = x11ShownWindowRect(m_keepClear->window)) {
            // X11 answers in device pixels and Qt places in logical ones. At ratio 2, a window at
            // x 200 with a title bar of 61 gives x 100 and height 31; sizes round up so the bar
            // stays fully covered.
            const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
            p.keepClear = QRect(QPoint(int(window->x() / ratio), int(window->y() / ratio)),
                                QSize(int(std::ceil(window->width() / ratio)), int(std::ceil(m_keepClear->titleBarHeight / ratio))));
        }
    }
    const QRect target = overlayGeometry(p);
    if (target != geometry())
        setGeometry(target);
    // the strip shows only once there is something to show; the band is see-through anyway
    setVisible(m_seeThrough || m_state.visible());
}

void OverlayLyricWindow::receiveMessage(const QByteArray& message)
{
    // Taken before the state changes. With no earlier settings nothing is compared, so the first
    // message leaves the stored strip place alone.
    const std::optional<PlayerSettings> before = m_state.settings();
    if (!m_state.receiveMessage(message))
        return;
    const std::optional<PlayerSettings> after = m_state.settings();
    // a new height or size takes the strip back to where the settings put it
    if (after && before && (before->desktopLyricOffset != after->desktopLyricOffset
                            || before->desktopLyricTextSize != after->desktopLyricTextSize))
        forgetDrag();
    place();
    updateScrolling();
    update();
}

void OverlayLyricWindow::mousePressEvent(QMouseEvent* event)
{
    if (m_seeThrough || event->button() != Qt::LeftButton)
        return;
    // A press at (500, 300) on a strip at (450, 280) keeps (50, 20); moving the pointer to (600,
    // 310) then puts the strip at (550, 290).
    m_pressOffset = event->globalPosition().toPoint() - position();
    event->accept();
}

void OverlayLyricWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressOffset)
        return;
    m_dragged = event->globalPosition().toPoint() - *m_pressOffset;
    setPosition(*m_dragged);
    event->accept();
}

void OverlayLyricWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressOffset || event->button() != Qt::LeftButton)
        return;
    m_pressOffset.reset();
    // dropped on the title bar, it moves off it
    place();
    // Saves the place where the pointer dropped the strip, even if place() shows it elsewhere.
    // place() empties m_dragged when it switches to the band, hence the check.
    if (m_dragged)
        m_stripPlace.save(*m_dragged);
    event->accept();
}

// Only clears the stored place; the caller runs place() afterwards to move the window.
void OverlayLyricWindow::forgetDrag()
{
    if (!m_dragged)
        return;
    m_dragged.reset();
    m_stripPlace.clear();
}

// Returns false throughout, so Qt still handles each event. The type is checked first because the
// x11 helpers read the message as an XCB event.
bool OverlayLyricWindow::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    // No placing during a drag, or the strip would jump away from the pointer.
    if (m_keepClear && x11IsChangeOf(message, m_keepClear->window) && !m_pressOffset)
        m_replace.start();
    if (m_seeThrough) {
        const quint32 restacked = x11RestackedTopLevel(message);
        // The band's own raise is reported too; without this test it would raise itself again and
        // again.
        if (restacked != 0 && restacked != quint32(winId()))
            m_raise.start();
    }
    return false;
}

void OverlayLyricWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode replaces the old pixels; blending a transparent colour over them would leave the
    // previous text standing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(QPoint(0, 0), size()), m_seeThrough ? QColor(Qt::transparent) : kStripColour);
    if (!m_state.visible())
        return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const PlayerSettings settings = *m_state.settings();
    painter.setFont(lineFont(settings));
    QColor colour = QColor::fromRgba(QRgb(quint32(settings.desktopLyricTextColor)));
    // The opacity scales the colour's own alpha: 0.5 with an opacity of 0.5 draws at 0.25.
    colour.setAlphaF(colour.alphaF() * std::clamp(settings.desktopLyricOpacity, 0.0, 1.0));
    painter.setPen(colour);

    const int lineHeight = lineHeightOf(settings);
    const QRect first = column(lineHeight);
    // Keeps scrolling text out of the side margins.
    painter.setClipRect(QRect(first.left(), first.top(), first.width(), 2 * lineHeight));
    auto drawLine = [&](const QString& text, int top) {
        const int overflow = painter.fontMetrics().horizontalAdvance(text) - first.width();
        if (overflow <= 0) {
            painter.drawText(QRect(first.left(), top, first.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);
            return;
        }
        // The rectangle is widened to the whole text and shifted left, so the end of the line is
        // reached when the offset equals the overflow.
        const int x = first.left() - int(scrollOffset(overflow));
        painter.drawText(QRect(x, top, first.width() + overflow, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    };
    drawLine(m_state.firstLine(m_chinese), first.top());
    if (const std::optional<QString> second = m_state.secondLine())
        drawLine(*second, first.top() + lineHeight);
}

} // namespace velorin
