#pragma once

#include "app/models/app_models.h"
#include "app/router/app_router.h"
#include "app/shell/sidebar_controller.h"
#include "app/shortcuts/shell_shortcuts.h"

#include <QColor>
#include <QObject>
#include <QQuickWindow>
#include <QUrl>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace velorin {

// What the main window shell's QML binds to: the router, the app-wide models, the sidebar and
// title-bar rules, the shortcuts, and the look of the window behind the pages.
class ShellContext : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* router READ routerObject CONSTANT)
    Q_PROPERTY(QObject* sidebar READ sidebarObject CONSTANT)
    Q_PROPERTY(QObject* shortcuts READ shortcutsObject CONSTANT)
    Q_PROPERTY(QObject* models READ modelsObject CONSTANT)
    Q_PROPERTY(QObject* serverSetup READ serverSetupObject CONSTANT)
    Q_PROPERTY(QObject* layout READ layoutObject CONSTANT)
    Q_PROPERTY(QObject* update READ updateObject CONSTANT)
    Q_PROPERTY(QObject* backgroundTasks READ backgroundTasksObject CONSTANT)
    Q_PROPERTY(bool defaultTheme READ defaultTheme NOTIFY lookChanged)
    Q_PROPERTY(QString backgroundPicture READ backgroundPicture NOTIFY lookChanged)
    Q_PROPERTY(double backgroundBlur READ backgroundBlur NOTIFY lookChanged)
    Q_PROPERTY(QColor baseColor READ baseColor NOTIFY lookChanged)
    Q_PROPERTY(QUrl serverChooserSource READ serverChooserSource CONSTANT)
    Q_PROPERTY(bool tvFrame READ tvFrame NOTIFY tvFrameChanged)
public:
    ShellContext(AppRouter& router, std::unique_ptr<AppModels> models, SidebarController::Hooks sidebarHooks,
                 ShellShortcuts::Hooks shortcutHooks, EventBus& bus, QObject* parent = nullptr);
    ~ShellContext() override;

    // The program's shell, made at its first use; a test may put its own in place first.
    static ShellContext& instance();
    static void setInstance(ShellContext* shell);
    static ShellContext* create(QQmlEngine* qml, QJSEngine* js);

    AppRouter& router() const { return m_router; }
    SidebarController& sidebar() const { return *m_sidebar; }
    AppModels& models() const { return *m_models; }
    ShellShortcuts& shortcuts() const { return *m_shortcuts; }

    // The window the shell fills: its focus decides the shortcuts; from then on the back button may act.
    Q_INVOKABLE void attachWindow(QQuickWindow* window);

    bool defaultTheme() const;
    QString backgroundPicture() const;
    double backgroundBlur() const;
    QColor baseColor() const;
    // The server kind chooser over the whole window (no route: it covers the shell).
    QUrl serverChooserSource() const;
    // The pages take the whole window, without title bar, sidebar and player bar: the stack
    // stands on the TV shell (the layout a switch at run time asks for shows from the next "/").
    bool tvFrame() const { return m_tvFrame; }

signals:
    void lookChanged();
    void tvFrameChanged();

private:
    QObject* routerObject() const { return &m_router; }
    QObject* sidebarObject() const { return m_sidebar.get(); }
    QObject* shortcutsObject() const { return m_shortcuts.get(); }
    QObject* modelsObject() const { return m_models.get(); }
    QObject* serverSetupObject() const { return &m_models->serverSetup(); }
    QObject* layoutObject() const { return &m_models->layout(); }
    QObject* updateObject() const { return &m_models->update(); }
    QObject* backgroundTasksObject() const;
    void updateTvFrame();

    AppRouter& m_router;
    std::unique_ptr<AppModels> m_models;
    std::unique_ptr<SidebarController> m_sidebar;
    std::unique_ptr<ShellShortcuts> m_shortcuts;
    Subscription m_themeChanged;
    Subscription m_settingsChanged;
    bool m_tvFrame = false;
};

} // namespace velorin
