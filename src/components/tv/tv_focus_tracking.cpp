/*
 * Compares the focused row item at key-down with the one at key-up to tell whether the key moved
 * the focus. An event filter on the window feeds both halves: handleKeyDown stores the item,
 * handleKeyUp updates the remembered index and, if the item is unchanged, calls the edge handler.
 * restoreTvFocus reads that index when a row is entered. The page scope decides which window is
 * watched; without one, the section scopes do. Scopes, items and window are held in QPointers,
 * which turn null when their object is destroyed.
 */
#include "components/tv/tv_focus_tracking.h"
#include "components/tv/tv_keys.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>

namespace velorin {
namespace {

constexpr int kPositionContain = 4;  // ListView.Contain / GridView.Contain: the least move

bool hasIndexTag(const QQuickItem* item)
{
    // An item without the property gives an invalid QVariant, so it counts as untagged rather than
    // as index 0.
    const QVariant tag = item->property("tvIndex");
    return tag.isValid() && tag.canConvert<int>();
}

bool contains(const QQuickItem* ancestor, const QQuickItem* item)
{
    for (const QQuickItem* p = item; p; p = p->parentItem()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

QQuickItem* focusItemIn(const QQuickItem* scope)
{
    if (!scope || !scope->window())
        return nullptr;
    QQuickItem* focus = scope->window()->activeFocusItem();
    // contains() starts at the item itself, so focus on the scope is returned too.
    return focus && contains(scope, focus) ? focus : nullptr;
}

QObject* viewOf(const QQuickItem* scope)
{
    return scope->property("tvView").value<QObject*>();
}

// itemAtIndex gives null for an index whose delegate the view has not created. Positioning the
// view there lets it create the delegate, hence the second lookup. scrollIntoView asks for the
// positioning even when the item already exists.
QQuickItem* viewItemAt(QObject* view, int index, bool scrollIntoView)
{
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    if (!item || scrollIntoView) {
        QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, kPositionContain));
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    }
    // A view built but not laid out yet (a page given the keys as it is made) has made only its
    // current item.
    if (!item && view->property("currentIndex").toInt() == index)
        item = view->property("currentItem").value<QQuickItem*>();
    return item;
}

// The tagged items under `item`, not looking inside a tagged one.
void collectTagged(QQuickItem* item, QList<QQuickItem*>& out)
{
    for (QQuickItem* child : item->childItems()) {
        if (hasIndexTag(child))
            out << child;
        else
            collectTagged(child, out);
    }
}

// A row's items in traversal order: its tagged items, else its direct children.
QList<QQuickItem*> rowItems(QQuickItem* scope)
{
    QList<QQuickItem*> tagged;
    collectTagged(scope, tagged);
    if (tagged.isEmpty())
        return scope->childItems();
    // Child order need not follow the index order, so the tags decide; items with equal tags keep
    // their child order.
    std::stable_sort(tagged.begin(), tagged.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->property("tvIndex").toInt() < b->property("tvIndex").toInt();
    });
    return tagged;
}

// The tag wins; without one the position in `items` counts, so the third untagged child gives 2. A
// child that is not in the list gives -1.
int indexInRow(QQuickItem* child, const QList<QQuickItem*>& items)
{
    const QVariant tag = TvFocusTracking::focusIndexOf(child);
    return tag.isValid() ? tag.toInt() : int(items.indexOf(child));
}

} // namespace

TvFocusTracking::TvFocusTracking(QObject* parent) : QObject(parent) {}

TvFocusTracking::~TvFocusTracking()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void TvFocusTracking::setPageScope(QQuickItem* scope)
{
    if (scope == m_pageScope)
        return;
    if (m_pageScope)
        disconnect(m_pageScope, nullptr, this, nullptr);
    m_pageScope = scope;
    if (scope) {
        // The scope may not be in a window yet, or may change windows later; the filter has to
        // follow it.
        connect(scope, &QQuickItem::windowChanged, this, &TvFocusTracking::watchWindow);
        watchWindow(scope->window());
    } else {
        watchWindow(nullptr);
    }
    emit pageScopeChanged();
}

void TvFocusTracking::watchWindow(QQuickWindow* window)
{
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

QQmlListProperty<QQuickItem> TvFocusTracking::sectionScopesList()
{
    return QQmlListProperty<QQuickItem>(
        this, nullptr,
        [](QQmlListProperty<QQuickItem>* list, QQuickItem* scope) {
            static_cast<TvFocusTracking*>(list->object)->addSectionScope(scope);
        },
        [](QQmlListProperty<QQuickItem>* list) -> qsizetype {
            return static_cast<TvFocusTracking*>(list->object)->m_scopes.size();
        },
        [](QQmlListProperty<QQuickItem>* list, qsizetype i) -> QQuickItem* {
            return static_cast<TvFocusTracking*>(list->object)->m_scopes.value(i);
        },
        [](QQmlListProperty<QQuickItem>* list) { static_cast<TvFocusTracking*>(list->object)->m_scopes.clear(); });
}

QList<QQuickItem*> TvFocusTracking::sectionScopes() const
{
    QList<QQuickItem*> out;
    for (const auto& scope : m_scopes) {
        if (scope)
            out << scope;
    }
    return out;
}

void TvFocusTracking::addSectionScope(QQuickItem* scope)
{
    if (!scope)
        return;
    m_scopes << scope;
    if (!m_pageScope)
        watchWindow(scope->window());
    // The page scope is tested when the window changes, not when the section is added, so one set
    // later still takes precedence.
    connect(scope, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
        if (!m_pageScope)
            watchWindow(window);
    });
}

void TvFocusTracking::setRememberedIndex(int index)
{
    // Every negative index becomes -1, the one value for nothing remembered.
    index = std::max(-1, index);
    if (index == m_rememberedIndex)
        return;
    m_rememberedIndex = index;
    emit rememberedIndexChanged();
}

void TvFocusTracking::setEdgeMove(const QJSValue& callback)
{
    m_edgeMove = callback;
    emit edgeMoveChanged();
}

void TvFocusTracking::setKeyDownChild(QQuickItem* child)
{
    if (child == m_keyDownChild)
        return;
    m_keyDownChild = child;
    emit keyDownChildChanged();
}

QVariant TvFocusTracking::focusIndexOf(QQuickItem* item)
{
    for (QQuickItem* p = item; p; p = p->parentItem()) {
        if (hasIndexTag(p))
            return p->property("tvIndex").toInt();
    }
    return {};
}

// Climbs from the focus item towards the scope and stops at the first tagged item. With no tag on
// the way, the last item before the scope is its direct child. Focus on a button inside a card
// tagged 3 thus gives the card; focus on the scope itself gives null.
QQuickItem* TvFocusTracking::focusedChildOf(QQuickItem* scope)
{
    QQuickItem* focus = focusItemIn(scope);
    if (!focus || focus == scope)
        return nullptr;
    QQuickItem* direct = nullptr;
    for (QQuickItem* p = focus; p && p != scope; p = p->parentItem()) {
        if (hasIndexTag(p))
            return p;
        direct = p;
    }
    return direct;
}

QQuickItem* TvFocusTracking::focusedScope() const
{
    for (const auto& scope : m_scopes) {
        if (scope && focusItemIn(scope))
            return scope;
    }
    return nullptr;
}

// A remembered index past the end falls back to the last item: 7 in a view of 5 gives index 4. A
// row without a view looks for the exact index first. Null means an empty row, no reachable item,
// or a scope that has its own focus item while nothing is remembered.
QQuickItem* TvFocusTracking::restoreTarget(QQuickItem* scope)
{
    if (!scope)
        return nullptr;
    const bool remembered = m_rememberedIndex >= 0;
    if (!remembered && scope->scopedFocusItem())
        return nullptr;  // the scope gives the focus back to its own last item
    if (QObject* view = viewOf(scope)) {
        const int count = view->property("count").toInt();
        if (count <= 0)
            return nullptr;
        return viewItemAt(view, remembered ? std::min(m_rememberedIndex, count - 1) : 0, false);
    }
    const QList<QQuickItem*> items = rowItems(scope);
    if (items.isEmpty())
        return nullptr;
    if (!remembered)
        return items.first();
    for (QQuickItem* item : items) {
        if (indexInRow(item, items) == m_rememberedIndex)
            return item;
    }
    return items.last();
}

void TvFocusTracking::restoreTvFocus(QQuickItem* scope)
{
    if (QQuickItem* target = restoreTarget(scope))
        target->forceActiveFocus(Qt::OtherFocusReason);
}

void TvFocusTracking::forget()
{
    setKeyDownChild(nullptr);
    setRememberedIndex(-1);
}

bool TvFocusTracking::handleKeyDown(QQuickItem* scope, bool autoRepeat)
{
    if (!scope || autoRepeat)
        return false;
    // Auto-repeated presses never get here, so the record stays at the item focused when the key
    // first went down.
    setKeyDownChild(m_followsFocusItem ? focusItemIn(scope) : focusedChildOf(scope));
    return false;
}

bool TvFocusTracking::handleKeyUp(QQuickItem* scope, int key, bool autoRepeat)
{
    if (!scope || autoRepeat)
        return false;
    QQuickItem* child = m_followsFocusItem ? focusItemIn(scope) : focusedChildOf(scope);
    if (!child)
        return false;
    // Done before the edge move, so that a handler entering the next row already finds the current
    // column.
    if (!m_followsFocusItem)
        setRememberedIndex(indexInRow(child, rowItems(scope)));
    // A different item means the key has done its work inside the row or brought the focus in from
    // elsewhere. The key-up is taken and no edge move follows.
    if (child != m_keyDownChild)
        return true;
    // Select and Menu act on the focused control at their key-up: this filter sees the key-up
    // first and leaves it to that control.
    if (TvKeys::isSelect(key) || key == Qt::Key_Menu)
        return false;
    return callEdgeMove(key);
}

// Without a C++ handler or a callable `edgeMove` the key is reported as not taken.
bool TvFocusTracking::callEdgeMove(int key)
{
    if (m_edgeHandler)
        return m_edgeHandler(key);
    if (!m_edgeMove.isCallable())
        return false;
    const QJSValue answer = m_edgeMove.call({QJSValue(key)});
    return answer.toBool();
}

bool TvFocusTracking::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QQuickItem* scope = focusedScope();
    if (event->type() == QEvent::KeyPress) {
        // A press outside the rows clears the record. If it moves the focus into a row, the key-up
        // then finds a differing item and makes no edge move.
        if (!scope) {
            if (!key->isAutoRepeat())
                setKeyDownChild(nullptr);
            return false;
        }
        return handleKeyDown(scope, key->isAutoRepeat());
    }
    return scope && handleKeyUp(scope, key->key(), key->isAutoRepeat());
}

} // namespace velorin
