/*
 * Keeps one process-wide slot for the selecting list's bar and signals its changes to QML.
 */
#include "pages/lists/selection_bar_slot.h"

#include <QQmlEngine>

namespace velorin {

SelectionBarSlot& SelectionBarSlot::instance()
{
    static SelectionBarSlot* slot = new SelectionBarSlot;
    return *slot;
}

SelectionBarSlot* SelectionBarSlot::create(QQmlEngine*, QJSEngine*)
{
    SelectionBarSlot* slot = &instance();
    // Otherwise the QML engine would delete the shared object.
    QQmlEngine::setObjectOwnership(slot, QQmlEngine::CppOwnership);
    return slot;
}

void SelectionBarSlot::hold(QObject* bar)
{
    m_bar = bar;
    m_empty = false;
    emit barChanged();
}

void SelectionBarSlot::clear()
{
    // A bar destroyed while held leaves m_empty false, so that case still signals.
    if (m_empty && !m_bar)
        return;
    m_bar = nullptr;
    m_empty = true;
    emit barChanged();
}

} // namespace velorin
