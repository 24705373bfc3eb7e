#pragma once

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The feedback page: the feedback type, a prepared mail, the issue tracker, and the latest log
// offered after three sends without a type.
class FeedbackController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // { label, value, selected } per type.
    Q_PROPERTY(QVariantList types READ types NOTIFY changed)
    Q_PROPERTY(bool offersLatestLog READ offersLatestLog NOTIFY changed)
public:
    explicit FeedbackController(QObject* parent = nullptr);
    FeedbackController(QString version, QString buildNumber, QObject* parent = nullptr);

    static QVariantMap texts();
    QVariantList types() const;
    bool offersLatestLog() const { return m_missingTypeCount >= 3; }

    Q_INVOKABLE void selectType(int type);
    Q_INVOKABLE void sendFeedbackMail();
    Q_INVOKABLE void openIssues();
    Q_INVOKABLE void openLatestLog();

    // The mail link for a type: "mailto:" + the feedback address, subject and an empty body.
    QUrl mailLink(int type) const;

signals:
    void changed();

private:
    QString m_version;
    QString m_buildNumber;
    int m_selected = -1;
    int m_missingTypeCount = 0;
};

// "Problem Feedback", "Feature Request", "Other" in the text set in force.
QString feedbackTypeLabel(int type);

} // namespace velorin
