#pragma once

#include "settings/settings_fields.h"
#include "settings/preference_store.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace velorin {

// The JSON object stored under `key` in the preference store: none when the store is not open
// or the key is absent or holds the empty text. Text that is not a JSON object throws ReadError.
std::optional<QJsonObject> readJsonObjectSetting(const QString& key);

// The record under `key`, read by `reader`; none as above. The reader's ReadError passes on.
template <class Record, class Reader>
std::optional<Record> readJsonSetting(const QString& key, Reader&& reader)
{
    const auto object = readJsonObjectSetting(key);
    if (!object)
        return std::nullopt;
    return std::invoke(std::forward<Reader>(reader), *object);
}

// Stores the object's JSON text under `key`: in memory at once, on disk in the background.
// Nothing happens when the store is not open.
void storeJsonObject(const QString& key, const QJsonObject& json);

// Stores a record with its JSON writer; a record with secrets is written in its stored form.
template <class Record>
void storeJson(const QString& key, const Record& record)
{
    if (!PreferenceStore::instance().isOpen())
        return;
    if constexpr (requires { record.toJson(JsonForm::stored); })
        storeJsonObject(key, record.toJson(JsonForm::stored));
    else
        storeJsonObject(key, record.toJson());
}

// The integer under "version", 0 when absent or the store is not open.
int readSettingsVersion();
void writeSettingsVersion(int version);

} // namespace velorin
