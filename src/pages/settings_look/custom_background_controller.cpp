#include "custom_background_controller.h"

#include "app/shell/shell_look.h"
#include "app/startup/app_globals.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "components/toast/toasts.h"
#include "pages/settings/settings_texts.h"
#include "settings/global_settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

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
