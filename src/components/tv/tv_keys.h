#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// What the keys of a remote mean to the TV controls. Enter and Return do what Select does;
// Escape is the keyboard's Back.
class TvKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum TabBarAction { Pass, PreviousTab, NextTab, HandOn, Back };
    Q_ENUM(TabBarAction)

    using QObject::QObject;

    Q_INVOKABLE static bool isSelect(int key);
    Q_INVOKABLE static bool isBack(int key);
    // The tab bar's answer to a key-down on tab `index` of `count`: Pass leaves the key to
    // the enclosing focus handling, HandOn gives it to the bar's owner.
    Q_INVOKABLE static TabBarAction tabBarAction(int index, int count, int key);
};

} // namespace velorin
