#pragma once

#include <QObject>

namespace velorin {

// Whether the app draws with the default (picture) theme and whether it is dark, from the
// theme settings. Pages that change the theme type call notifyChanged.
class AppContextModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDefaultTheme READ isDefaultTheme NOTIFY changed)
    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
public:
    using QObject::QObject;

    bool isDefaultTheme() const;
    bool isDark() const;
    Q_INVOKABLE void notifyChanged() { emit changed(); }

signals:
    void changed();
};

} // namespace velorin
