#include "custom_background_controller.h"

#include "app/shell/shell_look.h"
#include "app/startup/app_globals.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/logging.h"
#include "base/task.h"
#include "base/worker_task.h"
#include "components/toast/toasts.h"
#include "pages/settings/settings_texts.h"
#include "settings/global_settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSet>

#include <cmath>

namespace velorin {
namespace {

QString pickWithDialog()
{
    return QFileDialog::getOpenFileName(nullptr, QString(), QString(),
                                        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
}

} // namespace

std::optional<QString> copyBackgroundImage(const QString& source, const QString& folder, qint64 nowMs)
{
    if (source.isEmpty() || folder.isEmpty() || !QDir().mkpath(folder))
        return std::nullopt;
    const QString target = QDir(folder).filePath(QString::number(nowMs) + QStringLiteral(".jpg"));
    if (QFile::exists(target) || !QFile::copy(source, target))
        return std::nullopt;
    return target;
}

QCoro::Task<int> tidyBackgroundFolder(QString folder, QStringList kept)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        co_return 0;
    co_return co_await onWorker([folder = QDir::cleanPath(folder), kept] {
        QSet<QString> keep;
        for (const QString& path : kept)
            if (!path.isEmpty())
                keep.insert(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        int deleted = 0;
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
    const QString picked = m_pick ? m_pick() : QString();
    const std::optional<QString> copy = copyBackgroundImage(picked, m_folder, QDateTime::currentMSecsSinceEpoch());
    if (!copy) {
        showErrorToast(settingsText("Import Failed", "导入失败"));
        return;
    }
    m_path = copy;
    emit changed();
}

void CustomBackgroundController::save()
{
    GlobalSettings& settings = GlobalSettings::instance();
    settings.theme.customBackground = m_path;
    settings.theme.customBackgroundBlur = m_blur;
    settings.saveThemeSettings();
    appEventBus().fire(SettingsChangedEvent{});
    showSuccessToast(settingsText("Save Success", "保存成功"));
}

void CustomBackgroundController::reset()
{
    GlobalSettings& settings = GlobalSettings::instance();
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
