#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

class UpdateModel;

// The about page: identity, version, update state, and the hidden way into developer mode.
class AboutController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString updateText READ updateText NOTIFY changed)
    Q_PROPERTY(bool developerMode READ developerMode NOTIFY changed)
    Q_PROPERTY(bool tvMode READ tvMode CONSTANT)
public:
    // `update`: the program's update model when none is given.
    explicit AboutController(QObject* parent = nullptr);
    AboutController(UpdateModel& update, QString version, QObject* parent = nullptr);

    static QVariantMap texts();
    QString version() const { return m_version; }
    QString updateText() const;
    bool developerMode() const;
    bool tvMode() const;

    // A tap of "Current Version": from the 4th tap a countdown, on the 7th developer mode.
    Q_INVOKABLE void tapVersion();
    // "Check for Updates": true when there is a latest version to show in the update dialog.
    Q_INVOKABLE bool canShowUpdate() const;
    Q_INVOKABLE void openDeveloper();
    Q_INVOKABLE void openFeedback();
    Q_INVOKABLE void openWebsite();

signals:
    void changed();

private:
    UpdateModel& m_update;
    QString m_version;
    int m_developerTapCount = 0;
};

} // namespace velorin
