/*
 * Imports a picture for the window background, previews it with a blur level and stores both on
 * save(). An import runs on a worker: the picked file is copied under a size bound, and the copy
 * must then pass the decoder before m_path takes it. m_path and m_blur are the page's draft,
 * separate from the stored theme until save() or reset(). Unused copies stay in the folder while
 * the page is open, and the destructor starts a clean-up that keeps the chosen and the stored
 * picture.
 */
#include "custom_background_controller.h"

#include "app/shell/shell_look.h"
#include "app/startup/app_globals.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/logging.h"
#include "base/task.h"
#include "base/worker_task.h"
#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "pages/settings/settings_texts.h"
#include "settings/global_settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QSet>

#include <cmath>

namespace velorin {
namespace {

QString pickWithDialog()
{
    return QFileDialog::getOpenFileName(nullptr, QString(), QString(),
                                        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
}

// A bound for what is read: above what a picture within the decoder's limits takes as a file,
// even uncompressed.
constexpr qint64 kMaxBackgroundBytes = qint64(256) * 1024 * 1024;
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder needs the execute bit for its owner to reach the files inside.
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

// Asks for the dimensions without decoding the pixels. False also covers an unreadable format or
// an unknown size, which are left for the decode check to judge.
bool tooLargeByHeader(const QString& path, const CoverDecodeLimits& limits)
{
    QImageReader reader(path);
    if (!reader.canRead())
        return false;
    const QSize size = reader.size();
    // The product is taken in 64 bits because two int sides can overflow: 50000 × 50000 is
    // 2,500,000,000, above the int limit of 2,147,483,647.
    return size.isValid()
           && (size.width() > limits.maxSide || size.height() > limits.maxSide
               || qint64(size.width()) * size.height() > limits.maxPixels);
}

// Copies at most kMaxBackgroundBytes of `source` into the new file `target`, made for the user
// alone (whatever the source's mode); false, with no target left, on any failure or a larger file.
bool copyBounded(const QString& source, const QString& target, bool& tooLarge)
{
    QFile in(source);
    QFile out(target);
    // NewOnly makes the open fail if the target exists. Returning here, before the removal below,
    // matters: that file belongs to someone else and must not be deleted.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerFile))
        return false;
    qint64 total = 0;
    QByteArray chunk;
    bool ok = true;
    while (ok && !(chunk = in.read(1024 * 1024)).isEmpty()) {
        // Counts the bytes really read, since the file may grow after its size was checked. The
        // test comes before the write, so the target never exceeds the bound.
        total += chunk.size();
        if (total > kMaxBackgroundBytes) {
            tooLarge = true;
            ok = false;
        } else {
            ok = out.write(chunk) == chunk.size();
        }
    }
    // An empty read ends the loop both at the end of the file and on an error, and in.error()
    // tells them apart. The flush brings out a late write failure, such as a full disk, while it
    // can still change the result.
    ok = ok && in.error() == QFileDevice::NoError && out.flush();
    // Closed before the removal, as Windows does not delete a file that is still open.
    out.close();
    if (!ok)
        QFile::remove(target);
    return ok;
}

} // namespace

BackgroundImport importBackgroundFile(const QString& source, const QString& folder, qint64 nowMs, CoverDecodeLimits limits)
{
    using Outcome = BackgroundImport::Outcome;
    // An empty result means Outcome::failed with no path, here and in the returns below.
    if (source.isEmpty() || folder.isEmpty())
        return {};
    // a device or a pipe (also behind a link) is no picture, and reading it might never end
    const QFileInfo picked(source);
    if (!picked.isFile())
        return {picked.exists() ? Outcome::notAPicture : Outcome::failed, {}};
    if (picked.size() > kMaxBackgroundBytes)
        return {Outcome::tooLarge, {}};
    // Permissions are set only on a folder created here; one that already exists keeps its own.
    if (!QDir(folder).exists() && (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kOwnerFolder)))
        return {};
    // The suffix is fixed whatever the source format, so a PNG picked at 1700000000000 becomes
    // "1700000000000.jpg" and has to be recognised by its content.
    const QString target = QDir(folder).filePath(QString::number(nowMs) + QStringLiteral(".jpg"));
    // Two imports in the same millisecond would share a name; the later one fails and the first
    // copy stays.
    if (QFile::exists(target))
        return {};
    bool tooLarge = false;
    if (!copyBounded(source, target, tooLarge))
        return {tooLarge ? Outcome::tooLarge : Outcome::failed, {}};
    // The copy is what the window will draw: decoded whole, as its decoder would, before it counts.
    Outcome outcome = Outcome::copied;
    // The header test goes first so that an oversized picture is reported as too large and not as
    // a broken one, and is not decoded at all.
    if (tooLargeByHeader(target, limits))
        outcome = Outcome::tooLarge;
    else if (!coverFileDecodes(target, limits) || decodeCoverImage(target, QSize(64, 64), limits).isNull())
        outcome = Outcome::notAPicture;
    if (outcome != Outcome::copied) {
        QFile::remove(target);
        return {outcome, {}};
    }
    return {Outcome::copied, target};
}

QCoro::Task<int> tidyBackgroundFolder(QString folder, QStringList kept)
{
    // A relative folder would resolve against the working directory, and the files there would be
    // deleted.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        co_return 0;
    co_return co_await onWorker([folder = QDir::cleanPath(folder), kept] {
        QSet<QString> keep;
        // Both sides of the comparison are made absolute and cleaned, so "/a/./b.jpg" still
        // protects "/a/b.jpg".
        for (const QString& path : kept)
            if (!path.isEmpty())
                keep.insert(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        int deleted = 0;
        // Lists files only, hidden ones included; subfolders and what they hold are left alone.
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (keep.contains(QDir::cleanPath(entry.absoluteFilePath())))
                continue;
            QFile file(entry.absoluteFilePath());
            if (file.remove())
                ++deleted;
            else
                logError(QStringLiteral("删除文件失败: ") + file.errorString());
        }
        return deleted;
    });
}

CustomBackgroundController::CustomBackgroundController(QObject* parent)
    : CustomBackgroundController(pickWithDialog, appGlobals().backgroundFolder, parent)
{
}

CustomBackgroundController::CustomBackgroundController(PickImage pick, QString folder, QObject* parent)
    : QObject(parent), m_pick(std::move(pick)), m_folder(std::move(folder))
{
    const ThemeSettings& theme = GlobalSettings::instance().theme;
    m_path = theme.customBackground;
    // The stored blur may be absent or out of range: absent gives 0, and 140 gives 100.
    m_blur = std::clamp(theme.customBackgroundBlur.value_or(0.0), 0.0, 100.0);
}

CustomBackgroundController::~CustomBackgroundController()
{
    // The page's choice stays, and so does the stored background: a picture imported without
    // Save must not take away the one the window shows.
    QStringList kept;
    if (m_path)
        kept << *m_path;
    if (const std::optional<QString>& stored = GlobalSettings::instance().theme.customBackground)
        kept << *stored;
    // The lambda captures nothing and takes its data as parameters, which the coroutine keeps as
    // its own copies. The controller is gone before the clean-up ends, so nothing in it may use
    // `this`.
    spawn([](QString folder, QStringList keep) -> QCoro::Task<> { co_await tidyBackgroundFolder(folder, keep); }(
              m_folder, kept),
          QStringLiteral("整理背景图片"));
}

QVariantMap CustomBackgroundController::texts()
{
    return settingsTexts({
        {"title", "Custom Background", "自定义背景"},
        {"reset", "Reset", "重置"},
        {"blur", "Blur Level: ", "模糊程度: "},
        {"save", "Save", "保存"},
    });
}

QUrl CustomBackgroundController::previewSource() const
{
    return shellBackgroundPicture(m_path);
}

void CustomBackgroundController::setBlur(double blur)
{
    // NaN would pass through std::clamp unchanged and reach std::lround in blurText().
    if (!std::isfinite(blur))
        return;
    m_blur = std::clamp(blur, 0.0, 100.0);
    emit changed();
}

QString CustomBackgroundController::blurText() const
{
    return settingsText("Blur Level: ", "模糊程度: ") + QString::number(std::lround(m_blur));
}

void CustomBackgroundController::importImage()
{
    if (m_importing)
        return;
    const QString picked = m_pick ? m_pick() : QString();
    spawn(importPicked(picked), QStringLiteral("导入背景图片"));
}

QCoro::Task<> CustomBackgroundController::importPicked(QString picked)
{
    // Tested again because this method can be called directly, without importImage().
    if (m_importing)
        co_return;
    m_importing = true;
    // The page may be closed while the worker runs. The worker gets copies of the path, folder and
    // time, and after the await no member is touched until `self` proves the controller still
    // exists.
    QPointer<CustomBackgroundController> self(this);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const BackgroundImport result =
        co_await onWorker([picked, folder = m_folder, now] { return importBackgroundFile(picked, folder, now); });
    if (!self)
        co_return;
    m_importing = false;
    using Outcome = BackgroundImport::Outcome;
    switch (result.outcome) {
    case Outcome::copied:
        // Only the draft changes; the window keeps its stored background until save(). The other
        // outcomes leave the earlier choice in place.
        m_path = result.path;
        emit changed();
        break;
    case Outcome::notAPicture:
        showErrorToast(settingsText("This file is not a picture that can be shown", "该文件不是可以显示的图片"));
        break;
    case Outcome::tooLarge: {
        // Default limits, the same ones importBackgroundFile() used above, so the message names
        // the bounds that applied. The division rounds down: 40,500,000 pixels would read as 40
        // million.
        const CoverDecodeLimits limits;
        const QString side = QString::number(limits.maxSide);
        const QString millions = QString::number(limits.maxPixels / 1000000);
        showErrorToast(appLocalizations().pick(
            QStringLiteral("The picture is too large to show: at most %1 × %1 pixels, %2 million in all").arg(side, millions),
            QStringLiteral("图片太大，无法显示：最多 %1 × %1 像素，共 %2 百万像素").arg(side, millions)));
        break;
    }
    case Outcome::failed:
        showErrorToast(settingsText("Import Failed", "导入失败"));
        break;
    }
}

void CustomBackgroundController::save()
{
    GlobalSettings& settings = GlobalSettings::instance();
    settings.theme.customBackground = m_path;
    settings.theme.customBackgroundBlur = m_blur;
    settings.saveThemeSettings();
    // Fired after the settings are written, so listeners that read them see the new values.
    appEventBus().fire(SettingsChangedEvent{});
    showSuccessToast(settingsText("Save Success", "保存成功"));
}

void CustomBackgroundController::reset()
{
    GlobalSettings& settings = GlobalSettings::instance();
    // Unlike an import or a blur change, a reset is stored at once. The old picture file is left
    // for the destructor's clean-up, which no longer finds it among the kept paths.
    settings.theme.customBackground.reset();
    settings.theme.customBackgroundBlur = 0.0;
    settings.saveThemeSettings();
    appEventBus().fire(SettingsChangedEvent{});
    m_path.reset();
    m_blur = 0.0;
    emit changed();
    showSuccessToast(settingsText("Save Success", "保存成功"));
}

} // namespace velorin
