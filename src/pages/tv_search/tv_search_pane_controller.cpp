/*
 * Turns edited text into searches on an embedded results controller. setText() restarts a
 * single-shot timer; its timeout, or a chosen history entry, reaches runNow(), which hands over
 * m_text. The visibility getters store nothing: they combine m_text with the results controller's
 * state, whose change signal is passed on as this class's own.
 */
#include "pages/tv_search/tv_search_pane_controller.h"

#include "model/app_localizations.h"

namespace velorin {

TvSearchPaneController::TvSearchPaneController(QObject* parent)
    : QObject(parent), m_search(new SearchResultPageController(this))
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &TvSearchPaneController::runNow);
    connect(m_search, &SearchResultPageController::stateChanged, this, &TvSearchPaneController::stateChanged);
}

QString TvSearchPaneController::hintText()
{
    return appLocalizations().pick(QStringLiteral("Search"), QStringLiteral("搜索"));
}

bool TvSearchPaneController::showHistory() const
{
    return !m_search->isSearching() && !m_search->hasResult() && m_text.isEmpty() && !m_search->history().isEmpty();
}

bool TvSearchPaneController::showResults() const
{
    // once a result is held it stays, also when the text is emptied
    return !m_search->isSearching() && (!m_search->hasSearched() || m_search->hasResult());
}

void TvSearchPaneController::setText(const QString& text)
{
    if (text != m_text) {
        m_text = text;
        emit textChanged();
        // showHistory() depends on the text, so its bindings must be read again here.
        emit stateChanged();
    }
    // Starting a running timer restarts it: edits at 0, 300 and 600 ms give one search at about
    // 1100 ms.
    m_debounce.start();
}

void TvSearchPaneController::runNow()
{
    // Cancels a wait left over from typing, which would otherwise search the chosen entry a second
    // time.
    m_debounce.stop();
    m_search->searchHistoryEntry(m_text);
}

void TvSearchPaneController::finishEditing()
{
    if (m_text.isEmpty())
        return;
    addSearchHistory(m_text);
    emit stateChanged();
}

void TvSearchPaneController::chooseHistory(const QString& entry)
{
    if (entry != m_text) {
        m_text = entry;
        emit textChanged();
    }
    runNow();
}

void TvSearchPaneController::removeHistory(const QString& entry)
{
    m_search->removeHistoryEntry(entry);
}

int TvSearchPaneController::partAfterKey(int part, int key, bool resultsFocusable) const
{
    switch (part) {
    case SearchField:
        if (key == Qt::Key_Down) {
            // Tested before the results, because showResults() is also true while nothing has been
            // searched yet.
            if (showHistory())
                return History;
            if (resultsFocusable)
                return Results;
            return NoPart;
        }
        return HandToHome;
    case Results:
    case History:
        return key == Qt::Key_Up ? SearchField : NoPart;
    default:
        return NoPart;
    }
}

} // namespace velorin
