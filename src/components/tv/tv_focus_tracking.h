#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQuickWindow;

namespace velorin {

// Remote-control focus across the rows of a TV page. Arrow keys move the focus inside a row
// (the row's own traversal); this object notices when a key could not move it and hands the
// key to the page's `edgeMove`, and it remembers the column so the next row is entered there.
//
// A row's items carry `tvIndex` (their index in the row). A row scope may name its `tvView`
// (a ListView or GridView) so that an item scrolled out of existence can still be reached.
//
// Keys are read at the window, before any item sees them: the key-down records which row
// item had the focus, the key-up compares. A held key (auto-repeat) never makes an edge move.
class TvFocusTracking : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* pageScope READ pageScope WRITE setPageScope NOTIFY pageScopeChanged)
    Q_PROPERTY(QQmlListProperty<QQuickItem> sectionScopes READ sectionScopesList)
    Q_PROPERTY(QQuickItem* keyDownChild READ keyDownChild NOTIFY keyDownChildChanged)
    // -1 while no index is remembered.
    Q_PROPERTY(int rememberedIndex READ rememberedIndex WRITE setRememberedIndex NOTIFY rememberedIndexChanged)
    // function(key) -> bool handled; called at key-up for a key that did not move the focus.
    Q_PROPERTY(QJSValue edgeMove READ edgeMove WRITE setEdgeMove NOTIFY edgeMoveChanged)
    // Compare the focused item itself, not its row item: for rows whose items carry no tag and
    // move the focus among themselves (a settings list).
    Q_PROPERTY(bool followsFocusItem MEMBER m_followsFocusItem NOTIFY followsFocusItemChanged)
    Q_CLASSINFO("DefaultProperty", "sectionScopes")
public:
    explicit TvFocusTracking(QObject* parent = nullptr);
    ~TvFocusTracking() override;

    QQuickItem* pageScope() const { return m_pageScope; }
    void setPageScope(QQuickItem* scope);
    QQmlListProperty<QQuickItem> sectionScopesList();
    QList<QQuickItem*> sectionScopes() const;
    Q_INVOKABLE void addSectionScope(QQuickItem* scope);
    QQuickItem* keyDownChild() const { return m_keyDownChild; }
    int rememberedIndex() const { return m_rememberedIndex; }
    void setRememberedIndex(int index);
    QJSValue edgeMove() const { return m_edgeMove; }
    void setEdgeMove(const QJSValue& callback);
    // For C++ owners; takes precedence over `edgeMove`.
    void setEdgeMoveHandler(std::function<bool(int key)> handler) { m_edgeHandler = std::move(handler); }

    // The index tag of the nearest item at or above `item` that carries one; undefined otherwise.
    Q_INVOKABLE static QVariant focusIndexOf(QQuickItem* item);
    // The row item (a tagged item, else a direct child of the scope) holding the focus.
    Q_INVOKABLE static QQuickItem* focusedChildOf(QQuickItem* scope);
    // Which row scope holds the focus, or null.
    Q_INVOKABLE QQuickItem* focusedScope() const;
    // The item of `scope` that entering the row should focus; null: leave it to the scope.
    Q_INVOKABLE QQuickItem* restoreTarget(QQuickItem* scope);
    // Gives the focus back inside a row: the remembered column, else the first item.
    Q_INVOKABLE void restoreTvFocus(QQuickItem* scope);
    // Forgets the key-down item and the remembered column.
    Q_INVOKABLE void forget();

    // The key handling of one row scope; true: the key is taken.
    bool handleKeyDown(QQuickItem* scope, bool autoRepeat);
    bool handleKeyUp(QQuickItem* scope, int key, bool autoRepeat);

signals:
    void pageScopeChanged();
    void keyDownChildChanged();
    void rememberedIndexChanged();
    void edgeMoveChanged();
    void followsFocusItemChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow(QQuickWindow* window);
    bool callEdgeMove(int key);
    void setKeyDownChild(QQuickItem* child);

    QPointer<QQuickItem> m_pageScope;
    QList<QPointer<QQuickItem>> m_scopes;
    QPointer<QQuickItem> m_keyDownChild;
    QPointer<QQuickWindow> m_window;
    int m_rememberedIndex = -1;
    QJSValue m_edgeMove;
    std::function<bool(int)> m_edgeHandler;
    bool m_followsFocusItem = false;
};

} // namespace velorin
