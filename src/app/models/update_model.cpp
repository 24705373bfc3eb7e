#include "app/models/update_model.h"

namespace velorin {

UpdateModel::UpdateModel(QString buildNumber, QObject* parent) : QObject(parent), m_buildNumber(std::move(buildNumber)) {}

void UpdateModel::setLatestVersion(std::optional<UpdateInfo> info)
{
    m_latestVersion = std::move(info);
    emit changed();
}

bool UpdateModel::hasNewVersion() const
{
    if (!m_latestVersion)
        return false;
    bool ok = false;
    const int build = m_buildNumber.toInt(&ok);
    return ok && build >= 1 && build < m_latestVersion->build;
}

} // namespace velorin
