/*
 * Bridges JSON records and the text-valued preference store: reading goes from stored text through
 * the parser to an object, writing goes back as compact UTF-8 text. The settings version takes a
 * separate path as a plain integer.
 */
#include "settings/settings_store.h"

#include "settings/preference_store.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace velorin {

std::optional<QJsonObject> readJsonObjectSetting(const QString& key)
{
    const auto text = PreferenceStore::instance().text(key);
    if (!text || text->isEmpty())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw ReadError("not JSON: " + error.errorString());
    // Valid JSON can still be an array: "[]" parses without error and is refused here rather than
    // read as an empty object.
    if (!doc.isObject())
        throw ReadError(QStringLiteral("not a JSON object"));
    return doc.object();
}

void storeJsonObject(const QString& key, const QJsonObject& json)
{
    PreferenceStore::instance().setText(key, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
}

int readSettingsVersion()
{
    return int(PreferenceStore::instance().integer(QStringLiteral("version")).value_or(0));
}

void writeSettingsVersion(int version)
{
    PreferenceStore::instance().setInteger(QStringLiteral("version"), version);
}

} // namespace velorin
