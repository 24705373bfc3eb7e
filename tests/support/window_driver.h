#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace velorin::test {

// What a user does to a Qt Quick window, for tests: find items by objectName, click, type,
// press keys, drag and grab. QmlTestView drives its page view with it; the journey tests drive
// the program's own main window with it.
class WindowDriver {
public:
    explicit WindowDriver(QQuickWindow* window = nullptr) : m_window(window) {}

    void setWindow(QQuickWindow* window) { m_window = window; }
    QQuickWindow* window() const { return m_window; }

    // The first item (in the item tree, depth first) with this objectName; with `visibleOnly`
    // only items that are visible. Null when none.
    QQuickItem* find(const QString& objectName, bool visibleOnly = false) const;
    QList<QQuickItem*> findAll(const QString& objectName, bool visibleOnly = false) const;
    // `find` that records a test failure when nothing matches.
    QQuickItem* get(const QString& objectName) const;
    // The visible item of that name (a page below the top one stays in its stack, hidden);
    // a test failure when there is none.
    QQuickItem* getShown(const QString& objectName) const;
    // The text of the visible item of that name; empty while there is none.
    QString shownText(const QString& objectName) const;

    // The texts of the visible items below `root` (depth first), as a user reads them.
    static QStringList visibleTexts(QQuickItem* root);

    // The item's rectangle in window coordinates.
    static QRectF sceneRect(const QQuickItem* item);
    // Whether a user sees the item: shown, not see-through, with its centre inside its window.
    static bool inSight(const QQuickItem* item);
    // The visible items below `root` (depth first) whose text is exactly `text`; they may
    // still be outside the window (inSight tells).
    static QList<QQuickItem*> itemsWithText(QQuickItem* root, const QString& text);
    // The first item in the window whose text is `text` and that a user sees; null when none.
    QQuickItem* textInSight(const QString& text) const;
    // Waits (bounded) until the window has drawn a frame, so items stand where they are seen.
    void waitForFrame();
    // Where a hand would press the item: its centre once the window has drawn it there, and two
    // frames in a row put it at the same place (entries a menu refills on opening stand at the
    // first entry's place until the next polish; an opening popup still moves). Every click of
    // the kit goes through it. A test failure, and no point, when the item went away or has no
    // place in the window.
    std::optional<QPointF> settledCentre(const QQuickItem* item);
    void click(const QQuickItem* item, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Waits (bounded) until a visible item of that name is laid out inside the window (a menu's
    // entry: with its menu open), then clicks it after a frame; false when none came.
    bool clickWhenShown(const QString& objectName, int timeoutMs = 10000);
    void clickAt(QPointF windowPos);
    // As a user clicks: the pointer moves onto the item first, so it is hovered when pressed.
    void pointAndClick(const QQuickItem* item);
    void typeText(const QString& text);
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A left-button drag in `steps` moves, `stepMs` apart.
    void drag(QPointF from, QPointF to, int steps, int stepMs);
    // Turns a mouse's wheel over the item's centre, one notch at a time, a frame between
    // notches; positive notches scroll down.
    void wheel(const QQuickItem* item, int notches);

    QImage grab();
    bool savePng(const QString& path);

    // What held the mouse right after the last press of pointAndClick (for failure messages).
    QString lastPressGrabber() const { return m_lastPressGrabber; }

private:
    // settledCentre for an item that may be made again meanwhile: `item` follows it by name.
    std::optional<QPointF> settle(QPointer<const QQuickItem>& item);

    QQuickWindow* m_window;
    QString m_lastPressGrabber;
};

} // namespace velorin::test
