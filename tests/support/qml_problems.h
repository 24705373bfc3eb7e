#pragma once

#include <QStringList>

namespace velorin::test {

// Every QML warning and error the process prints while it lives: what the engine reports
// (TypeError, ReferenceError, binding loops, components that fail, properties that cannot be
// set) and the qml, js and Qt Quick categories. Each message still reaches the console.
class QmlProblems {
public:
    QmlProblems();
    ~QmlProblems();
    QmlProblems(const QmlProblems&) = delete;
    QmlProblems& operator=(const QmlProblems&) = delete;

    // The messages since the last take, and forgets them.
    QStringList take();
};

} // namespace velorin::test
