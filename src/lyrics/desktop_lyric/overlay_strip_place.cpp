/*
 * Keeps one point as a small JSON object in a file. The class holds only the path, so each load(),
 * save() and clear() goes to the disk; with an empty path load() finds nothing and the other two
 * do nothing.
 */
#include "lyrics/desktop_lyric/overlay_strip_place.h"

#include "base/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace velorin {

namespace {

// Far larger than any screen; the placement keeps the strip on the screen it shows on.
constexpr int kFarthest = 1 << 20;
constexpr qint64 kMaxFileSize = 4096;

} // namespace

QString OverlayStripPlace::defaultPath()
{
    return QDir(AppPaths::supportFolder()).filePath(QStringLiteral("desktop_lyric_strip.json"));
}

OverlayStripPlace::OverlayStripPlace(QString path) : m_path(std::move(path)) {}

std::optional<QPoint> OverlayStripPlace::load() const
{
    QFile file(m_path);
    // A missing file has size 0, passes the size test and fails at open().
    if (m_path.isEmpty() || file.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonValue x = o.value(QStringLiteral("x"));
    const QJsonValue y = o.value(QStringLiteral("y"));
    if (!x.isDouble() || !y.isDouble())
        return std::nullopt;
    const double fx = x.toDouble();
    const double fy = y.toDouble();
    // Tested before the casts, since converting a double outside int's range is undefined. The
    // bound is 1048576 either way, and fractions are cut toward zero: 12.7 becomes 12.
    if (!(std::abs(fx) <= kFarthest) || !(std::abs(fy) <= kFarthest))
        return std::nullopt;
    return QPoint(int(fx), int(fy));
}

void OverlayStripPlace::save(QPoint place) const
{
    if (m_path.isEmpty())
        return;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // the profile's files are the user's alone, whatever the umask of the overlay's process
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("x"), place.x()}, {QStringLiteral("y"), place.y()}})
                   .toJson(QJsonDocument::Compact));
    // QSaveFile writes to a temporary file until this call, so a failed write leaves the earlier
    // place intact.
    file.commit();
}

void OverlayStripPlace::clear() const
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

} // namespace velorin
