/*
 * Holds what a page keeps while its stack entry lives: objects built once per key, one-time marks
 * and plain values. Kept objects are children of this one and go with it, and those that declare
 * the matching method are told when the page is taken down or brought back.
 */
#include "app/router/route_state.h"

#include "base/logging.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace velorin {

RouteState::RouteState(QObject* parent) : QObject(parent) {}

RouteState::~RouteState() = default;

QObject* RouteState::keep(const QString& key, QQmlComponent* component)
{
    // A kept object that was deleted elsewhere reads as null here, so it is built again.
    if (QObject* object = m_objects.value(key))
        return object;
    if (!component)
        return nullptr;
    QObject* made = component->beginCreate(component->creationContext());
    if (!made) {
        logWarning(QStringLiteral("页面对象创建失败：") + component->errorString());
        return nullptr;
    }
    // Owner and parent are set before creation completes, so the object's completion handlers
    // already run with both in place.
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    made->setParent(this);
    component->completeCreate();
    m_objects.insert(key, made);
    return made;
}

bool RouteState::once(const QString& key)
{
    if (m_marks.contains(key))
        return false;
    m_marks.insert(key);
    return true;
}

std::optional<QVariant> RouteState::value(const QString& key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.cend())
        return std::nullopt;
    return *found;
}

void RouteState::setValue(const QString& key, const QVariant& value)
{
    m_values.insert(key, value);
}

void RouteState::takenDown()
{
    // Repeated calls are ignored, so kept objects see the two notices strictly in turn.
    if (m_takenDown)
        return;
    m_takenDown = true;
    callOnKept("pageTakenDown");
}

void RouteState::broughtBack()
{
    if (!m_takenDown)
        return;
    m_takenDown = false;
    callOnKept("pageBroughtBack");
}

void RouteState::callOnKept(const char* method)
{
    const QByteArray signature = QByteArray(method) + "()";
    for (const QPointer<QObject>& object : std::as_const(m_objects)) {
        // Objects without the method are skipped, as invokeMethod would warn about them.
        if (object && object->metaObject()->indexOfMethod(signature.constData()) >= 0)
            QMetaObject::invokeMethod(object, method);
    }
}

} // namespace velorin
