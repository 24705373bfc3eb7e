#pragma once

#include <QObject>

class QJSEngine;
class QQmlEngine;

namespace velorin {

// The app-wide flag that shows the full-screen player; false at start.
class FullScreenPlayerFlag : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY openChanged)
public:
    static FullScreenPlayerFlag& instance();
    static FullScreenPlayerFlag* create(QQmlEngine*, QJSEngine*);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // Both answer the new value, as callers chain them.
    Q_INVOKABLE bool openFullScreenPlayer();
    Q_INVOKABLE bool closeFullScreenPlayer();

signals:
    void openChanged();

private:
    FullScreenPlayerFlag() = default;
    bool m_open = false;
};

} // namespace velorin
