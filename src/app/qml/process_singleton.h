#pragma once

#include <QJSEngine>

namespace velorin {

// The object a QML singleton's create() hands out when the object lives for the whole process
// and every engine shares it: the engine must never delete it.
template <class T>
T* shareWithQml(T& object)
{
    QJSEngine::setObjectOwnership(&object, QJSEngine::CppOwnership);
    return &object;
}

} // namespace velorin
