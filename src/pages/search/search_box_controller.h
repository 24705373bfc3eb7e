#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velorin {

class TransferSender;

// The keyword field of the main window: Enter submits the text, a suggestion (an earlier
// keyword) opens its search at once. Typing alone changes nothing.
class SearchBoxController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList history READ history NOTIFY historyChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText CONSTANT)
public:
    explicit SearchBoxController(QObject* parent = nullptr);
    ~SearchBoxController() override;

    QStringList history() const;
    static QString placeholderText();

    // Enter: the text as typed (untrimmed) becomes the front of the history and the keyword of a
    // new search page. An empty text opens the search page without a keyword (its history) and
    // records nothing. Text holding an IPv4 address is probed first: another instance there
    // opens the data transfer page instead.
    Q_INVOKABLE void submit(const QString& text);
    // A chosen suggestion: moved to the front of the history, and searched.
    Q_INVOKABLE void choose(const QString& entry);
    // The suggestions for the typed text: the entries that contain it, ignoring case, in
    // history order; all of them for an empty text.
    Q_INVOKABLE QStringList suggestionsFor(const QString& text) const;

signals:
    void historyChanged();

private:
    void openSearch(const QString& keyword);

    std::unique_ptr<TransferSender> m_sender;
};

} // namespace velorin
