/*
 * Finds items in a window's scene by object name or text and sends the window mouse, wheel and key
 * events as a user's hand would. Searches walk the tree of visual children from the content item.
 * Clicks on an item and wheel turns first pass through settle(), which waits for frames until the
 * item stands still and gives its centre; clickAt() and drag() take window positions as they are.
 * Failures to find or settle an item are mostly recorded with QTest::qFail, which does not stop
 * the test function by itself.
 */
#include "support/window_driver.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>

namespace velorin::test {

namespace {

// Depth first, with a parent ahead of its children. With firstOnly the walk ends at the first
// match, as each later call returns at once.
void collect(QQuickItem* item, const QString& name, bool visibleOnly, bool firstOnly, QList<QQuickItem*>& found)
{
    if (!item || (firstOnly && !found.isEmpty()))
        return;
    if (item->objectName() == name && (!visibleOnly || item->isVisible()))
        found.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, name, visibleOnly, firstOnly, found);
}

} // namespace

QQuickItem* WindowDriver::find(const QString& objectName, bool visibleOnly) const
{
    QList<QQuickItem*> found;
    collect(m_window ? m_window->contentItem() : nullptr, objectName, visibleOnly, true, found);
    return found.isEmpty() ? nullptr : found.first();
}

QList<QQuickItem*> WindowDriver::findAll(const QString& objectName, bool visibleOnly) const
{
    QList<QQuickItem*> found;
    collect(m_window ? m_window->contentItem() : nullptr, objectName, visibleOnly, false, found);
    return found;
}

// The failure is recorded but null still comes back, so the caller has to check it before use.
QQuickItem* WindowDriver::get(const QString& objectName) const
{
    QQuickItem* item = find(objectName);
    if (!item)
        QTest::qFail(qPrintable(QStringLiteral("no item named ") + objectName), __FILE__, __LINE__);
    return item;
}

QQuickItem* WindowDriver::getShown(const QString& objectName) const
{
    QQuickItem* item = find(objectName, true);
    if (!item)
        QTest::qFail(qPrintable(objectName + QStringLiteral(" is not shown")), __FILE__, __LINE__);
    return item;
}

QString WindowDriver::shownText(const QString& objectName) const
{
    const QQuickItem* item = find(objectName, true);
    return item ? item->property("text").toString() : QString();
}

QRectF WindowDriver::sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The centre decides: an item 100 wide at x = -40 has its centre at 10 and counts, while at x =
// -60 the centre is at -10 and it does not.
bool WindowDriver::inSight(const QQuickItem* item)
{
    if (!item || !item->isVisible() || !item->window() || item->opacity() <= 0)
        return false;
    const QRectF rect = sceneRect(item);
    return rect.width() > 0 && rect.height() > 0 && QRectF(QPointF(0, 0), item->window()->size()).contains(rect.center());
}

QQuickItem* WindowDriver::textInSight(const QString& text) const
{
    if (!m_window)
        return nullptr;
    for (QQuickItem* item : itemsWithText(m_window->contentItem(), text))
        if (inSight(item))
            return item;
    return nullptr;
}

// A hidden item ends the search of its branch. A match does not, so a parent and a child with the
// same text are both listed.
QList<QQuickItem*> WindowDriver::itemsWithText(QQuickItem* root, const QString& text)
{
    QList<QQuickItem*> found;
    if (!root || !root->isVisible())
        return found;
    if (root->property("text").toString() == text)
        found << root;
    for (QQuickItem* child : root->childItems())
        found << itemsWithText(child, text);
    return found;
}

void WindowDriver::waitForFrame()
{
    // A window that is not exposed may draw no frame, and the wait below would run its full time.
    if (!m_window || !m_window->isExposed())
        return;
    // Items are placed when the scene is polished for a frame; a hand only clicks what was drawn.
    bool swapped = false;
    const QMetaObject::Connection done = QObject::connect(m_window, &QQuickWindow::frameSwapped, m_window, [&swapped] { swapped = true; });
    m_window->update();
    QTest::qWaitFor([&swapped] { return swapped; }, 5000);
    // The lambda refers to a local variable, so the connection must not outlast this call, even
    // when the wait timed out.
    QObject::disconnect(done);
}

std::optional<QPointF> WindowDriver::settledCentre(const QQuickItem* item)
{
    QPointer<const QQuickItem> watched(item);
    return settle(watched);
}

// Waits until two frames in a row leave the item in the same place. The pointer is taken by
// reference so that the caller goes on with the new item when a view has replaced the old one.
std::optional<QPointF> WindowDriver::settle(QPointer<const QQuickItem>& watched)
{
    const auto fail = [](const QString& why) {
        QTest::qFail(qPrintable(why), __FILE__, __LINE__);
        return std::optional<QPointF>();
    };
    if (!watched)
        return fail(QStringLiteral("no item to click"));
    // Kept now, because an item that is gone can no longer tell its name.
    const QString name = watched->objectName();
    // A view may make a control again while it settles (a bar whose labels changed, a row read
    // anew): to a user the one shown under that name now is the same control.
    int remade = 0;
    // Looks again by name when the item was destroyed, at most ten times in one call. An item
    // without a name cannot be found again.
    const auto present = [&] {
        if (!watched && !name.isEmpty() && remade++ < 10)
            watched = find(name, true);
        return !watched.isNull();
    };
    // a menu's entry takes clicks once its menu has opened
    if (const QPointer<QObject> menu = watched->property("menu").value<QObject*>())
        QTest::qWaitFor([&] { return !menu || menu->property("opened").toBool(); }, 5000);
    waitForFrame();
    if (!present())
        return fail(name + QStringLiteral(" went away before it could be clicked"));
    QRectF before = sceneRect(watched);
    // bounded: an item that never stops moving is pressed where the last frame put it
    for (const QDeadlineTimer deadline(5000); !deadline.hasExpired();) {
        waitForFrame();
        if (!present())
            return fail(name + QStringLiteral(" went away before it could be clicked"));
        const QRectF now = sceneRect(watched);
        if (now == before)
            break;
        // With x at 0, 40, 60 and 60 in successive frames, the loop ends at the second 60.
        before = now;
    }
    const QPointF centre = before.center();
    if (!qIsFinite(centre.x()) || !qIsFinite(centre.y()))
        return fail(name + QStringLiteral(" has no place in the window"));
    return centre;
}

void WindowDriver::click(const QQuickItem* item, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (const std::optional<QPointF> at = settledCentre(item))
        QTest::mouseClick(m_window, button, modifiers, at->toPoint());
}

// Answers false while the item is not reachable in time, where click() would record a failure. The
// whole item has to lie inside the window, not just its centre.
bool WindowDriver::clickWhenShown(const QString& objectName, int timeoutMs)
{
    // laid out inside the window, and, for a menu's entry, with its menu open
    const auto reachable = [&](const QQuickItem* item) {
        if (!item || item->width() <= 0 || item->height() <= 0)
            return false;
        if (const QObject* menu = item->property("menu").value<QObject*>(); menu && !menu->property("opened").toBool())
            return false;
        return QRectF(QPointF(0, 0), m_window->size()).contains(sceneRect(item));
    };
    QQuickItem* item = nullptr;
    // The assignment inside the condition repeats the search at each try, so an item made during
    // the wait is found.
    if (!QTest::qWaitFor([&] { return reachable(item = find(objectName, true)); }, timeoutMs))
        return false;
    waitForFrame();
    // the frame may have rebuilt it
    if (!(item = find(objectName, true)))
        return false;
    click(item);
    return true;
}

// Positive notches turn the wheel down: 3 sends three events of -120 each, with a frame between
// them. Zero sends none.
void WindowDriver::wheel(const QQuickItem* item, int notches)
{
    const std::optional<QPointF> at = settledCentre(item);
    if (!at)
        return;
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent notch(*at, m_window->mapToGlobal(at->toPoint()), QPoint(), QPoint(0, notches > 0 ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // a hand's notches come apart in time: a view tells a new turn from the events' times
        QTest::lastMouseTimestamp += 100;
        notch.setTimestamp(ulong(QTest::lastMouseTimestamp));
        QCoreApplication::sendEvent(m_window, &notch);
        waitForFrame();
    }
}

void WindowDriver::clickAt(QPointF windowPos)
{
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, windowPos.toPoint());
}

// Settles twice on the same watched pointer, before and after hovering, so an item rebuilt by the
// hover is still the one pressed.
void WindowDriver::pointAndClick(const QQuickItem* item)
{
    QPointer<const QQuickItem> watched(item);
    std::optional<QPointF> centre = settle(watched);
    if (!centre)
        return;
    QTest::mouseMove(m_window, centre->toPoint());
    QTest::qWait(50);
    // hovering can change what is drawn (a row shows its buttons): press where it stands now
    if (!(centre = settle(watched)))
        return;
    const QPoint at = centre->toPoint();
    QTest::mouseMove(m_window, at);
    // a hand holds the button down for a moment: the press is handled, and a frame drawn,
    // before the release comes
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, at);
    // Read between press and release, since the release ends the grab.
    const QQuickItem* grabber = m_window->mouseGrabberItem();
    m_lastPressGrabber = grabber ? QString::fromLatin1(grabber->metaObject()->className()) + QLatin1Char(' ') + grabber->objectName()
                                 : QStringLiteral("nothing");
    QTest::qWait(30);
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, at);
}

// Characters below 0x80 go as key clicks; others, such as "é", have no such key code and travel as
// the event's text.
void WindowDriver::typeText(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(m_window, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void WindowDriver::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window, key, modifiers);
}

// Going from x = 0 to 100 in 4 steps moves to 25, 50, 75 and 100. The count starts at 1 because
// the press already happened at the start point.
void WindowDriver::drag(QPointF from, QPointF to, int steps, int stepMs)
{
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    for (int i = 1; i <= steps; ++i) {
        const QPointF at = from + (to - from) * (double(i) / steps);
        QTest::qWait(stepMs);
        QTest::mouseMove(m_window, at.toPoint());
    }
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, to.toPoint());
}

QImage WindowDriver::grab()
{
    return m_window ? m_window->grabWindow() : QImage();
}

bool WindowDriver::savePng(const QString& path)
{
    // Without a window the image is null, and saving it gives false.
    return grab().save(path, "PNG");
}

// The root's own text is not included. A hidden child drops its whole branch, and a parent's text
// comes before those of its children.
QStringList WindowDriver::visibleTexts(QQuickItem* root)
{
    QStringList out;
    const QList<QQuickItem*> children = root->childItems();
    for (QQuickItem* child : children) {
        if (!child->isVisible())
            continue;
        const QVariant text = child->property("text");
        if (text.isValid() && !text.toString().isEmpty())
            out << text.toString();
        out << visibleTexts(child);
    }
    return out;
}

} // namespace velorin::test
