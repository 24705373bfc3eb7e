#pragma once

#include "components/toast/notification_list.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace velorin {

// The state behind the app-wide toast layer (ToastLayer.qml), one per process, so that the
// show calls of toasts.h work from any code without a page. Three independent channels:
// stacked notifications, one plain toast replaced in place, one modal loading box.
class ToastCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(NotificationList* notifications READ notifications CONSTANT)
    Q_PROPERTY(bool plainToastShown READ plainToastShown NOTIFY plainToastChanged)
    Q_PROPERTY(QString plainToastMessage READ plainToastMessage NOTIFY plainToastChanged)
    Q_PROPERTY(bool loadingShown READ loadingShown NOTIFY loadingChanged)
    Q_PROPERTY(QString loadingMessage READ loadingMessage NOTIFY loadingChanged)
    // The fraction done, or a negative value when the box shows a spinner.
    Q_PROPERTY(double loadingProgress READ loadingProgress NOTIFY loadingChanged)
public:
    static constexpr int plainToastMs = 2000;

    static ToastCenter& instance();
    static ToastCenter* create(QQmlEngine*, QJSEngine*);

    NotificationList* notifications() { return &m_notifications; }
    bool plainToastShown() const { return m_plainShown; }
    QString plainToastMessage() const { return m_plainMessage; }
    bool loadingShown() const { return m_loadingShown; }
    QString loadingMessage() const { return m_loadingMessage; }
    double loadingProgress() const { return m_loadingProgress; }

    void showNotification(ToastKind kind, const QString& message);
    // For QML callers; the error toast without a message reads "Unknown Error".
    Q_INVOKABLE void showSuccess(const QString& message);
    Q_INVOKABLE void showWarning(const QString& message);
    Q_INVOKABLE void showError(const QString& message = {});
    Q_INVOKABLE void showPlainToast(const QString& message);
    // An empty message shows the text set's "Loading..."; a negative progress, the spinner.
    Q_INVOKABLE void showLoading(const QString& message = {}, double progress = -1);
    Q_INVOKABLE void hideLoading();

signals:
    void plainToastChanged();
    void loadingChanged();

private:
    ToastCenter();

    NotificationList m_notifications;
    QTimer m_plainTimer;
    bool m_plainShown = false;
    QString m_plainMessage;
    bool m_loadingShown = false;
    QString m_loadingMessage;
    double m_loadingProgress = -1;
};

} // namespace velorin
