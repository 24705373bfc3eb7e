#pragma once

#include "app/update_info.h"

#include <QObject>
#include <QStringList>

#include <optional>

namespace velorin {

// The latest version the maker announces, once the update check has read it.
class UpdateModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasNewVersion READ hasNewVersion NOTIFY changed)
    Q_PROPERTY(bool hasLatestVersion READ hasLatestVersion NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    // The update dialog's texts for the latest version, in the text set in force.
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY changed)
    Q_PROPERTY(QString dialogHeading READ dialogHeading NOTIFY changed)
    Q_PROPERTY(QStringList dialogNotes READ dialogNotes NOTIFY changed)
    Q_PROPERTY(QString dialogConfirm READ dialogConfirm NOTIFY changed)
    Q_PROPERTY(QString downloadPage READ downloadPage CONSTANT)
public:
    // `buildNumber`: this program's build, as text.
    explicit UpdateModel(QString buildNumber, QObject* parent = nullptr);

    const std::optional<UpdateInfo>& latestVersion() const { return m_latestVersion; }
    // The update check's result (none when the request or the reading failed); notifies.
    void setLatestVersion(std::optional<UpdateInfo> info);
    // A latest version exists and this build, read as an integer, is at least 1 and lower than its build.
    bool hasNewVersion() const;
    bool hasLatestVersion() const { return m_latestVersion.has_value(); }
    // An update check is under way (its answer not in yet); notifies.
    bool checking() const { return m_checking; }
    void setChecking(bool checking);
    QString dialogTitle() const;
    QString dialogHeading() const;
    QStringList dialogNotes() const;
    QString dialogConfirm() const;
    // The dialog's confirm: the maker's latest-version page in the browser.
    Q_INVOKABLE void openDownloadPage() const;
    static QString downloadPage();

signals:
    void changed();

private:
    QString m_buildNumber;
    std::optional<UpdateInfo> m_latestVersion;
    bool m_checking = false;
};

} // namespace velorin
