/*
 * Creates a temporary application root with its folders and points AppPaths at it for as long as
 * the object lives.
 */
#include "support/temp_app_folder.h"

#include "base/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace velorin::test {

TempAppFolder::TempAppFolder()
{
    QStandardPaths::setTestModeEnabled(true);
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("support"));
    root.mkpath(QStringLiteral("temp"));
    root.mkpath(QStringLiteral("downloads"));
    // Set last, so the folders exist by the time AppPaths leads to them.
    AppPaths::setRootOverride(m_dir.path());
}

TempAppFolder::~TempAppFolder()
{
    // m_dir is destroyed after this body, so the override is gone before the folder is deleted.
    AppPaths::setRootOverride(QString());
}

QString TempAppFolder::support() const { return QDir(m_dir.path()).filePath(QStringLiteral("support")); }
QString TempAppFolder::temp() const { return QDir(m_dir.path()).filePath(QStringLiteral("temp")); }
QString TempAppFolder::downloads() const { return QDir(m_dir.path()).filePath(QStringLiteral("downloads")); }

} // namespace velorin::test
