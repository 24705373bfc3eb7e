#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The personalization page: the home page's suggestions and a few player behaviours.
class PersonalizationController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString suggestionText READ suggestionText NOTIFY changed)
    Q_PROPERTY(QVariantList suggestionOptions READ suggestionOptions NOTIFY changed)
    // Off for a Subsonic or Emby server in direct mode: its home choice is fixed at set-up.
    Q_PROPERTY(bool suggestionEditable READ suggestionEditable NOTIFY changed)
    Q_PROPERTY(bool alwaysShowTitle READ alwaysShowTitle NOTIFY changed)
    Q_PROPERTY(bool autoOpenPlayingPage READ autoOpenPlayingPage NOTIFY changed)
    Q_PROPERTY(bool doubleClickToPlay READ doubleClickToPlay NOTIFY changed)
    Q_PROPERTY(bool tvMode READ tvMode CONSTANT)
public:
    using QObject::QObject;

    static QVariantMap texts();
    QString suggestionText() const;
    QVariantList suggestionOptions() const;
    bool suggestionEditable() const;
    bool alwaysShowTitle() const;
    bool autoOpenPlayingPage() const;
    bool doubleClickToPlay() const;
    bool tvMode() const;

    Q_INVOKABLE void chooseSuggestion(int type);
    Q_INVOKABLE void setAlwaysShowTitle(bool on);
    Q_INVOKABLE void setAutoOpenPlayingPage(bool on);
    Q_INVOKABLE void setDoubleClickToPlay(bool on);

signals:
    void changed();

private:
    void store();
};

// Whether the home-suggestion choice may change: no server, or not a direct Subsonic/Emby one.
bool homeSuggestionEditable(bool hasServer, bool directMode, const QString& kind);

} // namespace velorin
