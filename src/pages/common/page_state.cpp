#include "pages/common/page_state.h"

#include "app/router/route_state.h"

#include <QMetaProperty>
#include <QQuickItem>
#include <QtQml/qqml.h>

#include <cmath>

namespace velorin {
namespace {

QObject* parentOf(QObject* object)
{
    if (auto* item = qobject_cast<QQuickItem*>(object); item && item->parentItem())
        return item->parentItem();
    return object->parent();
}

bool isScrollPlace(const QString& name)
{
    return name == QLatin1String("contentY") || name == QLatin1String("contentX");
}

bool isCurrentIndex(const QString& name) { return name == QLatin1String("currentIndex"); }

// Places that may not be reached at once: a scroll place before the content is as tall, a
// view's current row before its rows are there (read again after the page was let go).
bool isPlace(const QString& name) { return isScrollPlace(name) || isCurrentIndex(name); }

} // namespace

PageState::PageState(QObject* attachee) : QObject(attachee), m_attachee(attachee) {}

PageState::~PageState() = default;

RouteState* PageState::state()
{
    if (m_state)
        return m_state;
    // A part of a page takes its page's state; the page takes the one the page area builds it
    // over (the host's `buildingState` while it builds).
    for (QObject* at = parentOf(m_attachee); at; at = parentOf(at)) {
        auto* above = qobject_cast<PageState*>(qmlAttachedPropertiesObject<PageState>(at, false));
        if (above && above->m_state) {
            m_state = above->m_state;
            return m_state;
        }
        const QVariant building = at->property("buildingState");
        if (building.isValid()) {
            m_state = qobject_cast<RouteState*>(building.value<QObject*>());
            break;
        }
    }
    if (!m_state) {
        m_own = std::make_unique<RouteState>();
        m_state = m_own.get();
    }
    return m_state;
}

// The keys of a page part are its own: two parts of one page never share an object by name.
QObject* PageState::keep(const QString& key, QQmlComponent* component)
{
    return state()->keep(m_attachee->objectName() + u':' + key, component);
}

bool PageState::once(const QString& key)
{
    return state()->once(m_attachee->objectName() + u':' + key);
}

void PageState::setKeeps(const QStringList& names)
{
    if (m_keeps == names)
        return;
    m_keeps = names;
    emit keepsChanged();
    state();
    // after the item's own values and bindings are in place
    if (!m_restoreQueued) {
        m_restoreQueued = true;
        QMetaObject::invokeMethod(this, &PageState::restore, Qt::QueuedConnection);
    }
}

QString PageState::keyOf(const QString& name) const
{
    return m_attachee->objectName() + u'.' + name;
}

// The page is shown, not only the item: while a page is being hidden its parts learn of it one
// by one, and a header that folds away first may move a view that still counts itself shown.
bool PageState::shown() const
{
    auto* item = qobject_cast<QQuickItem*>(m_attachee);
    if (!item)
        return true;
    if (!item->window())
        return false;
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
        if (!at->isVisible())
            return false;
    }
    return true;
}

void PageState::restore()
{
    RouteState* s = state();
    const QMetaObject* meta = m_attachee->metaObject();
    const QMetaMethod recordSlot = metaObject()->method(metaObject()->indexOfSlot("record()"));
    for (const QString& name : std::as_const(m_keeps)) {
        const int index = meta->indexOfProperty(name.toUtf8().constData());
        if (index < 0) {
            qWarning("PageState: %s has no property %s", meta->className(), qPrintable(name));
            continue;
        }
        const QMetaProperty property = meta->property(index);
        if (const std::optional<QVariant> value = s->value(keyOf(name))) {
            // a row not there yet is made current once it comes: a view holds no current row
            // past its end, and rows inserted before one would move it on
            if (isCurrentIndex(name) && !holdsRow(value->toInt())) {
                m_pending = true;
            } else {
                property.write(m_attachee, *value);
                m_pending = m_pending || isScrollPlace(name);
            }
        }
        if (property.hasNotifySignal())
            connect(m_attachee, property.notifySignal(), this, recordSlot);
    }
    if (m_pending)
        followGrowth();
    if (auto* item = qobject_cast<QQuickItem*>(m_attachee))
        connect(item, &QQuickItem::visibleChanged, this, &PageState::shownAgain);
    m_restored = true;
    settle();
    emit restored();
}

void PageState::followGrowth()
{
    if (m_followsGrowth)
        return;
    m_followsGrowth = true;
    const QMetaObject* meta = m_attachee->metaObject();
    const QMetaMethod reapplySlot = metaObject()->method(metaObject()->indexOfSlot("reapply()"));
    // the content growing, or the view shrinking, makes room for the place; rows coming make
    // the current one. Set after the view's own handling: a view that grows while it lays out
    // its rows takes a place written then without laying out the rows there (a blank grid).
    for (const char* growth : {"contentHeightChanged()", "contentWidthChanged()", "heightChanged()", "widthChanged()",
                               "countChanged()"}) {
        const int signal = meta->indexOfSignal(growth);
        if (signal >= 0)
            connect(m_attachee, meta->method(signal), this, reapplySlot, Qt::QueuedConnection);
    }
    const int moved = meta->indexOfSignal("movementStarted()");
    if (moved >= 0)
        connect(m_attachee, meta->method(moved), this, metaObject()->method(metaObject()->indexOfSlot("endRestore()")));
}

void PageState::shownAgain()
{
    if (!m_restored || !m_state || !shown())
        return;
    bool moved = false;
    for (const QString& name : std::as_const(m_keeps)) {
        if (!isScrollPlace(name))
            continue;
        const std::optional<QVariant> value = m_state->value(keyOf(name));
        if (value && std::abs(m_attachee->property(name.toUtf8().constData()).toReal() - value->toReal()) > 0.5) {
            m_attachee->setProperty(name.toUtf8().constData(), *value);
            moved = true;
        }
    }
    if (!moved)
        return;
    m_pending = true;
    followGrowth();
    settle();
}

void PageState::settle()
{
    if (!m_pending || !m_state)
        return;
    const auto number = [this](const char* name) { return m_attachee->property(name).toReal(); };
    for (const QString& name : std::as_const(m_keeps)) {
        if (!isPlace(name))
            continue;
        const std::optional<QVariant> value = m_state->value(keyOf(name));
        if (!value)
            continue;
        if (isCurrentIndex(name)) {
            if (m_attachee->property("currentIndex").toInt() != value->toInt())
                return;
            continue;
        }
        const bool vertical = name == QLatin1String("contentY");
        const qreal room = vertical ? number("contentHeight") - number("height") + number("originY")
                                    : number("contentWidth") - number("width") + number("originX");
        const bool reached = std::abs(number(name.toUtf8().constData()) - value->toReal()) <= 0.5;
        if (!reached || room + 0.5 < value->toReal())
            return;
    }
    m_pending = false;
}

void PageState::reapply()
{
    if (!m_pending || !m_state)
        return;
    for (const QString& name : std::as_const(m_keeps)) {
        if (!isPlace(name))
            continue;
        const std::optional<QVariant> value = m_state->value(keyOf(name));
        if (!value || (isCurrentIndex(name) && !holdsRow(value->toInt())))
            continue;
        if (std::abs(m_attachee->property(name.toUtf8().constData()).toReal() - value->toReal()) > 0.5)
            m_attachee->setProperty(name.toUtf8().constData(), *value);
    }
    settle();
}

bool PageState::holdsRow(int row) const
{
    const QVariant count = m_attachee->property("count");
    return !count.isValid() || row < count.toInt();
}

void PageState::endRestore()
{
    m_pending = false;
}

void PageState::record()
{
    if (!m_restored || !m_state || !m_state->recording() || !shown())
        return;
    for (const QString& name : std::as_const(m_keeps)) {
        // the view still growing under a place set back is not the user scrolling
        if (m_pending && isPlace(name))
            continue;
        m_state->setValue(keyOf(name), m_attachee->property(name.toUtf8().constData()));
    }
}

} // namespace velorin
