#pragma once

#include "pages/search/search_result_page_controller.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The decisions of the TV search pane: the text typed with the remote, searched 500 ms after its
// last change; when the history, the results or the status show; the moves between the pane's
// parts. The results and their taps are the search page's own (`search`).
class TvSearchPaneController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velorin::SearchResultPageController* search READ search CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool showHistory READ showHistory NOTIFY stateChanged)
    Q_PROPERTY(bool showResults READ showResults NOTIFY stateChanged)
    Q_PROPERTY(bool showBusy READ showBusy NOTIFY stateChanged)
    Q_PROPERTY(bool showNoData READ showNoData NOTIFY stateChanged)
    Q_PROPERTY(QString hintText READ hintText CONSTANT)
public:
    static constexpr int kDebounceMs = 500;
    // The pane's parts; their focus scopes keep these indices.
    enum Part { HandToHome = -2, NoPart = -1, SearchField = 0, Results, History };
    Q_ENUM(Part)

    explicit TvSearchPaneController(QObject* parent = nullptr);

    SearchResultPageController* search() const { return m_search; }
    QString text() const { return m_text; }
    bool showHistory() const;
    bool showResults() const;
    bool showBusy() const { return m_search->isSearching(); }
    bool showNoData() const { return !showBusy() && m_search->hasSearched() && !m_search->hasResult(); }
    static QString hintText();

    // Each change of the field's text; the search runs 500 ms after the last one.
    Q_INVOKABLE void setText(const QString& text);
    // The field's editing ended: a non-empty text joins the history.
    Q_INVOKABLE void finishEditing();
    // A history entry chosen: it becomes the text and is searched at once.
    Q_INVOKABLE void chooseHistory(const QString& entry);
    // A long press on an entry.
    Q_INVOKABLE void removeHistory(const QString& entry);
    // Where an arrow key that did not move the focus inside `part` goes: another part, NoPart
    // (left to the focused element) or HandToHome (the TV home's key callback).
    Q_INVOKABLE int partAfterKey(int part, int key, bool resultsFocusable) const;

signals:
    void textChanged();
    void stateChanged();

private:
    void runNow();

    SearchResultPageController* m_search;
    QString m_text;
    QTimer m_debounce;
};

} // namespace velorin
