#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velorin {

class QuoteModel;

// The custom content page: the lyric-ending and list-ending tips and the quote service's
// categories. Nothing is stored until Save.
class CustomContentController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString initialLyricTip READ initialLyricTip CONSTANT)
    Q_PROPERTY(QString initialListTip READ initialListTip CONSTANT)
    Q_PROPERTY(bool quoteOn READ quoteOn NOTIFY changed)
    // { key, label, on } per quote category, in the selector's order.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(QString quoteSite READ quoteSite CONSTANT)
public:
    // `quote`: the program's quote model when none is given.
    explicit CustomContentController(QObject* parent = nullptr);
    CustomContentController(QuoteModel* quote, QObject* parent = nullptr);

    static QVariantMap texts();
    QString initialLyricTip() const { return m_initialLyricTip; }
    QString initialListTip() const { return m_initialListTip; }
    bool quoteOn() const { return m_selection.has_value(); }
    QVariantList categories() const;
    QString quoteSite() const;
    const std::optional<QStringList>& selection() const { return m_selection; }

    Q_INVOKABLE void setQuoteOn(bool on);
    Q_INVOKABLE void setCategory(const QString& key, bool on);
    // Stores both tips (an empty one as absent) and the categories (an empty choice as absent),
    // fetches a new quote and says so.
    Q_INVOKABLE void save(const QString& lyricTip, const QString& listTip);
    Q_INVOKABLE void openQuoteSite();

signals:
    void changed();

private:
    QuoteModel* m_quote;
    QString m_initialLyricTip;
    QString m_initialListTip;
    std::optional<QStringList> m_selection;
};

} // namespace velorin
