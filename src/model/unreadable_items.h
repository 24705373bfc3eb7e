#pragma once

#include "model/read_error.h"
#include "model/xml_node.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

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
