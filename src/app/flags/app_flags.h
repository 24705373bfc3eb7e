#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace velorin {

// The app-wide flags QML reads: the TV-mode flag decided once at start-up, and whether a
// text field has the focus (the window's keyboard shortcuts stay off while it does).
class AppFlags : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool tvMode READ tvMode NOTIFY tvModeChanged)
    Q_PROPERTY(bool textFieldHasFocus READ textFieldHasFocus WRITE setTextFieldHasFocus NOTIFY textFieldHasFocusChanged)
public:
    static AppFlags& instance();
    static AppFlags* create(QQmlEngine*, QJSEngine*);

    bool tvMode() const;
    // A layout switch while the app runs: pages built from now on follow it.
    void setTvMode(bool on);
    bool textFieldHasFocus() const { return m_textFieldHasFocus; }
    void setTextFieldHasFocus(bool focused);

signals:
    void tvModeChanged();
    void textFieldHasFocusChanged();

private:
    AppFlags() = default;
    bool m_textFieldHasFocus = false;
};

} // namespace velorin
