#pragma once

#include "model/paged_result.h"
#include "model/read_error.h"
#include "model/xml_node.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace velorin {

// One item of a list reply that cannot be read is left out: the rest of the page still counts.
// Each one is logged with its id and what could not be read, and counted, so a synchronisation
// can say at its end how many it left out. A reply that is not well-formed as a whole is not
// an item: it still fails.
void noteUnreadableItem(const QString& kind, const QString& id, const QString& why);
// Items left out since the process started.
qint64 unreadableItemCount();
// Items left out by this thread since it started: the difference around a read that does not
// suspend is that read's own, whatever other threads read meanwhile.
qint64 unreadableItemCountOfThread();

// The items of a list left out as unreadable: how many, and the ids of those that had one.
struct UnreadableItems {
    qint64 count = 0;
    QStringList ids;

    // Every item left out had an id: the rows held for them can be told from those gone.
    bool allNamed() const { return qint64(ids.size()) >= count; }
    template <class T>
    void add(const PagedResult<T>& page)
    {
        count += page.unreadable;
        ids += page.unreadableIds;
    }
};

// The items this thread leaves out while it lives (innermost tallies and the ones around them):
// made right before a read that does not suspend, it tallies that read's own. Never kept across
// a co_await, where other reads of the thread would be tallied too.
class UnreadableTally {
public:
    UnreadableTally();
    ~UnreadableTally();
    UnreadableTally(const UnreadableTally&) = delete;
    UnreadableTally& operator=(const UnreadableTally&) = delete;

    qint64 count() const { return m_items.count; }
    const QStringList& ids() const { return m_items.ids; }
    const UnreadableItems& items() const { return m_items; }
    // The page's `unreadable` and `unreadableIds` from what was tallied.
    template <class T>
    void tell(PagedResult<T>& page) const
    {
        page.unreadable = m_items.count;
        page.unreadableIds = m_items.ids;
    }

private:
    friend void noteUnreadableItem(const QString& kind, const QString& id, const QString& why);
    UnreadableTally* m_outer;
    UnreadableItems m_items;
};

// pageOf over the list `read` answers (reading it at once, without suspending), with the items
// it left out told as unreadable.
template <class Read>
auto pageOfRead(Read read, std::optional<qint64> total, qint64 page, qint64 pageSize)
{
    const UnreadableTally tally;
    auto result = pageOf(read(), total, page, pageSize);
    tally.tell(result);
    return result;
}

// The character put where an XML reply held bytes that are not UTF-8 (a noncharacter, so it
// never comes from a server's own text); an item holding it is unreadable.
inline constexpr char16_t kInvalidUtf8Mark = u'\uFDD0';

// `read()` of one item, or none when it throws ReadError (noted as above).
template <class Read>
auto readListItem(const QString& kind, const QString& id, Read read) -> std::optional<decltype(read())>
{
    try {
        return read();
    } catch (const ReadError& error) {
        noteUnreadableItem(kind, id, error.message());
        return std::nullopt;
    }
}

// The same for an element of an XML list, named by its "id" attribute; an attribute that held
// bytes that are not UTF-8 makes it unreadable.
template <class Read>
auto readXmlListItem(const QString& kind, const XmlNode& element, Read read) -> std::optional<decltype(read())>
{
    const QString id = element.attribute(u"id").value_or(QString());
    for (const auto& [name, value] : element.attributes) {
        if (value.contains(QChar(kInvalidUtf8Mark))) {
            noteUnreadableItem(kind, id, QStringLiteral("Invalid UTF-8 (attribute \"%1\")").arg(name));
            return std::nullopt;
        }
    }
    return readListItem(kind, id, std::move(read));
}

// The same for an object of a JSON list, named by its "id" (or "Id") member.
template <class Read>
auto readJsonListItem(const QString& kind, const QJsonObject& object, Read read) -> std::optional<decltype(read())>
{
    QString id = object.value(QLatin1String("id")).toString();
    if (id.isEmpty())
        id = object.value(QLatin1String("Id")).toString();
    return readListItem(kind, id, std::move(read));
}

// Appends what readJsonListItem read from one value of a JSON list, when it could.
template <class List, class Read>
void appendReadableJsonItem(List& list, const QString& kind, const QJsonValue& item, Read read)
{
    if (auto value = readJsonListItem(kind, item.toObject(), std::move(read)))
        list.append(std::move(*value));
}

// Appends what readXmlListItem read, when it could.
template <class List, class Read>
void appendReadableXmlItem(List& list, const QString& kind, const XmlNode& element, Read read)
{
    if (auto item = readXmlListItem(kind, element, std::move(read)))
        list.append(std::move(*item));
}

} // namespace velorin
