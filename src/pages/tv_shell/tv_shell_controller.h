#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include <QQuickWindow>

namespace velorin {

// What the TV shell reaches around it; the defaults are the program's own.
struct TvShellEnvironment {
    std::function<bool()> popupShowing;                 // the popup layer shows something
    std::function<void()> closePopup;                   // closes it without a result
    // Shows the exit confirmation centred in the popup layer: "exit", "background" or nothing.
    std::function<QCoro::Task<QString>()> askExit;
    std::function<void()> exitApp;
    std::function<void(QQuickWindow*)> moveToBack;      // playback goes on
    std::function<QUrl(const QString&)> pageSource;     // a page of the shell by name; empty: none

    static TvShellEnvironment programDefaults();
};

// The decisions of the TV shell: the current tab, where keys that a page did not use go,
// the exit confirmation from the tab bar, and whether the tab bar is slid away.
class TvShellController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int tabCount READ tabCount CONSTANT)
    Q_PROPERTY(QStringList tabTitles READ tabTitles CONSTANT)
    Q_PROPERTY(bool tabBarHidden READ tabBarHidden NOTIFY tabBarHiddenChanged)
    // The window the shell is shown in, moved to the back by "Background Playback".
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(QUrl nowPlayingSource READ nowPlayingSource CONSTANT)
    Q_PROPERTY(QUrl searchSource READ searchSource CONSTANT)
    Q_PROPERTY(QUrl settingsSource READ settingsSource CONSTANT)
public:
    enum Tab { Playing, Discover, Libraries, Search, Settings };
    Q_ENUM(Tab)
    static constexpr int kTabCount = 5;

    explicit TvShellController(QObject* parent = nullptr);
    TvShellController(TvShellEnvironment environment, QObject* parent = nullptr);

    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    static int tabCount() { return kTabCount; }
    static QStringList tabTitles();
    bool tabBarHidden() const { return m_tabBarHidden; }
    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);
    QUrl nowPlayingSource() const;
    QUrl searchSource() const;
    QUrl settingsSource() const;

    // A key a page (not the Playing page) could not use; true when the shell took it.
    Q_INVOKABLE bool pageKey(int key, bool tabBarFocused);
    // A key the tab bar hands on (Down, or Left/Right at its ends).
    Q_INVOKABLE void tabBarKey(int key);
    // Back on the tab bar: closes what the popup layer shows, else asks whether to exit.
    Q_INVOKABLE void tabBarBack();
    // The Playing page slides the tab bar away or back; only while it is the current tab.
    Q_INVOKABLE void hideTabBar(bool hidden);

    // The exit confirmation and what its answer does.
    QCoro::Task<> confirmExit();

signals:
    void currentIndexChanged();
    void tabBarHiddenChanged();
    void windowChanged();
    void focusTabBarRequested();
    void focusPageRequested();

private:
    TvShellEnvironment m_env;
    int m_currentIndex = Discover;
    bool m_tabBarHidden = false;
    bool m_asking = false;
    QPointer<QQuickWindow> m_window;
};

} // namespace velorin
