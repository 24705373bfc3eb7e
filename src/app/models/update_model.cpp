/*
 * Stores the result of the update check and derives from it whether a newer build exists and what
 * the update dialog says. The dialog texts are worked out at each read instead of being cached, so
 * a read uses the version stored and the language in force at that moment.
 */
#include "app/models/update_model.h"

#include "app/links/open_link.h"
#include "app/maker/maker_addresses.h"
#include "app/update/update_check.h"
#include "model/app_localizations.h"

namespace velorin {

UpdateModel::UpdateModel(QString buildNumber, QObject* parent) : QObject(parent), m_buildNumber(std::move(buildNumber)) {}

void UpdateModel::setLatestVersion(std::optional<UpdateInfo> info)
{
    m_latestVersion = std::move(info);
    emit changed();
}

void UpdateModel::setChecking(bool checking)
{
    // An unchanged value emits nothing, unlike in setLatestVersion().
    if (m_checking == checking)
        return;
    m_checking = checking;
    emit changed();
}

bool UpdateModel::hasNewVersion() const
{
    if (!m_latestVersion)
        return false;
    bool ok = false;
    const int build = m_buildNumber.toInt(&ok);
    // Text that is no integer, or a build below 1, reports no update. Build 120 against a latest
    // build of 121 does; 121 against 121 does not.
    return ok && build >= 1 && build < m_latestVersion->build;
}

namespace {

// Without a known version all the texts are empty.
UpdateDialogTexts textsOf(const std::optional<UpdateInfo>& info)
{
    return info ? updateDialogTexts(*info, appLocalizations().isChinese()) : UpdateDialogTexts{};
}

} // namespace

QString UpdateModel::dialogTitle() const { return textsOf(m_latestVersion).title; }
QString UpdateModel::dialogHeading() const { return textsOf(m_latestVersion).heading; }
QStringList UpdateModel::dialogNotes() const { return textsOf(m_latestVersion).notes; }
QString UpdateModel::dialogConfirm() const { return textsOf(m_latestVersion).confirm; }

QString UpdateModel::downloadPage()
{
    return makerAddresses().site + QStringLiteral("/docs/versions/latest");
}

void UpdateModel::openDownloadPage() const
{
    openLink(downloadPage());
}

} // namespace velorin
