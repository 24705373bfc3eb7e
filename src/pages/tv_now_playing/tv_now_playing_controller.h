#pragma once

#include "app/platform/screen_awake_inhibitor.h"
#include "base/steady_clock.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace velorin {

// What the TV now-playing page reads of the rest of the program; empty members take the program's own.
class PlayerService;

struct TvNowPlayingEnvironment {
    PlayerService* player = nullptr;
    std::function<bool()> popupOpen;             // a panel is open in the popup layer
    std::function<void()> closeFullScreenPlayer;
    ScreenAwakeInhibitor* inhibitor = nullptr;
    const SteadyClock* clock = nullptr;

    static TvNowPlayingEnvironment programDefaults();
    // The clock of the pages made from now on (tests drive one by hand); null: the system's.
    static void useClock(const SteadyClock* clock);
};

// The decisions of the TV now-playing page: which panel shows, the two panel buttons, what a
// remote key does at the edges of the control grid, and the immersive mode that follows 15 s
// without a key on the first panel. The page's QML only renders them and moves the focus.
class TvNowPlayingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY embeddedChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool pageVisible READ pageVisible NOTIFY pageVisibleChanged)
    Q_PROPERTY(int panelIndex READ panelIndex NOTIFY panelChanged)
    Q_PROPERTY(bool similarSelected READ similarSelected NOTIFY panelChanged)
    Q_PROPERTY(bool queueSelected READ queueSelected NOTIFY panelChanged)
    Q_PROPERTY(bool immersive READ immersive NOTIFY immersiveChanged)
    Q_PROPERTY(int focusedRow READ focusedRow NOTIFY focusedEntryChanged)
    Q_PROPERTY(int focusedColumn READ focusedColumn NOTIFY focusedEntryChanged)
    Q_PROPERTY(qreal controlsHeight READ controlsHeight NOTIFY controlsHeightChanged)
    // The playing QueueItem, for the song card; nothing while none plays.
    Q_PROPERTY(QVariant currentItem READ currentItem NOTIFY currentItemChanged)
    Q_PROPERTY(bool keepingScreenAwake READ keepingScreenAwake NOTIFY pageVisibleChanged)
    Q_PROPERTY(QString similarSongsText READ similarSongsText CONSTANT)
    Q_PROPERTY(QString playQueueText READ playQueueText CONSTANT)
public:
    static constexpr std::chrono::milliseconds kIdleTime{15000};
    // The sizes of the control grid's rows: favourite and play mode; the seek bar; the transport row.
    static constexpr int kRowSizes[3] = {2, 1, 5};

    // What the page does after a key-up.
    enum KeyAction {
        Unhandled = 0,
        Handled,        // nothing more to do
        EnterPanel,     // move the focus into the shown panel
        ExitUp,         // hand the focus to the host above the page
        FocusFavourite, // the favourite button (0, 0) takes the focus
    };
    Q_ENUM(KeyAction)

    explicit TvNowPlayingController(QObject* parent = nullptr);
    explicit TvNowPlayingController(TvNowPlayingEnvironment environment, QObject* parent = nullptr);
    ~TvNowPlayingController() override;

    bool embedded() const { return m_embedded; }
    void setEmbedded(bool embedded);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool pageVisible() const { return m_visible; }
    int panelIndex() const { return m_panel; }
    bool similarSelected() const { return m_panel == 1; }
    bool queueSelected() const { return m_panel == 2; }
    bool immersive() const { return m_immersive; }
    int focusedRow() const { return m_row; }
    int focusedColumn() const { return m_column; }
    qreal controlsHeight() const { return m_controlsHeight; }
    bool keepingScreenAwake() const { return m_keepAwake.isOn(); }
    QVariant currentItem() const { return m_currentItem; }
    static QString similarSongsText();
    static QString playQueueText();

    // The key-down of a key; true when the page takes it (the remote's back key while embedded).
    Q_INVOKABLE bool keyPressed(int key) const;
    // The key-up of a key: restarts the idle wait (leaving immersive mode), then decides.
    Q_INVOKABLE int keyReleased(int key);
    // A panel handed the focus back with this key.
    Q_INVOKABLE int panelLeft(int key) const;
    // The control-grid entry that now holds the focus; (-1, -1) for none.
    Q_INVOKABLE void setFocusedEntry(int row, int column);
    // "Similar Songs" and "Play Queue": each shows its panel, or the card and lyrics when it shows.
    Q_INVOKABLE void toggleSimilar();
    Q_INVOKABLE void toggleQueue();
    // The share of the page on screen (0 when hidden).
    Q_INVOKABLE void setVisibleFraction(double fraction);
    // The laid-out height of the control panel; kept once known.
    Q_INVOKABLE void setControlsHeight(qreal height);
    // The idle wait's end: enters immersive mode when 15 s have passed without a key on the
    // first panel while the page is shown and active and no popup panel is open.
    Q_INVOKABLE void checkIdle();
    // Cancels the running wait, leaves immersive mode (when the page is active and no popup is
    // open) and starts a new wait.
    Q_INVOKABLE void restartIdle();

    // Every key-up in the page's window restarts the idle wait, also one a control takes.
    Q_INVOKABLE void watchKeysOf(QQuickItem* page);

    // "mm:ss": whole minutes (not limited to 59) and the seconds left; "00:00" when unknown.
    Q_INVOKABLE static QString clockText(double ms, bool known = true);
    bool idleWaitRunning() const { return m_idle.isActive(); }

signals:
    void embeddedChanged();
    void activeChanged();
    void pageVisibleChanged();
    void panelChanged();
    void immersiveChanged();
    void focusedEntryChanged();
    void controlsHeightChanged();
    void currentItemChanged();
    // Play/pause takes the focus (entering and leaving immersive mode).
    void focusPlayPauseRequested();
    // The host's callback: true on entering immersive mode, false on leaving it.
    void immersiveToggled(bool immersive);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool popupOpen() const;
    void setImmersive(bool on);
    void showPanel(int index);

    TvNowPlayingEnvironment m_env;
    const SteadyClock& m_clock;
    KeepScreenAwake m_keepAwake;
    QTimer m_idle;
    std::chrono::milliseconds m_idleSince{0};
    bool m_embedded = false;
    bool m_active = true;
    bool m_visible = false;
    int m_panel = 0;
    bool m_immersive = false;
    int m_row = -1;
    int m_column = -1;
    qreal m_controlsHeight = 0;
    QVariant m_currentItem;
    QPointer<QQuickItem> m_page;
    QMetaObject::Connection m_pageWindowWatch;
    QPointer<QObject> m_watchedWindow;
};

} // namespace velorin
