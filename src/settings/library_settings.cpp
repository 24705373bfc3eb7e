/*
 * Converts the library record to and from JSON, edits its search history, and tells listeners when
 * another record object takes its place. The password and the string entries of loginInfo go
 * through the secret helpers in both directions. When writing, the JsonForm argument is passed on
 * to those helpers and affects no other field.
 */
#include "settings/library_settings.h"

namespace velorin {
namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

} // namespace

LibrarySettings LibrarySettings::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    LibrarySettings s;
    s.apiType = requiredEnum<MusicServerType>(j, "apiType");
    s.serverType = optionalText(j, "serverType");
    s.serverVersion = optionalText(j, "serverVersion");
    s.synoConnectId = optionalText(j, "synoConnectId");
    s.mainHost = optionalText(j, "mainHost");
    s.bakHost = optionalText(j, "bakHost");
    const QJsonObject login = object(j, "loginInfo");
    // Only strings are treated as secrets; numbers, objects and other values pass unchanged.
    for (auto it = login.begin(); it != login.end(); ++it)
        s.loginInfo.insert(it.key(), it->isString() ? QJsonValue(secret(login, it.key())) : *it);
    s.username = optionalText(j, "username");
    s.password = optionalSecret(j, "password");
    s.scanning = boolean(j, "scanning", false);
    s.songCount = int(integer(j, "songCount", 0));
    // A text that does not fit kTimeFormat leaves lastScanTime empty instead of failing the
    // record.
    const QDateTime scanned = QDateTime::fromString(requiredText(j, "lastScanTime"), kTimeFormat);
    if (scanned.isValid())
        s.lastScanTime = scanned;
    s.searchHistory = optionalTextList(j, "searchHistory").value_or(QStringList());
    return s;
}

QJsonObject LibrarySettings::toJson(JsonForm form) const
{
    using namespace jsonfield;
    QJsonObject login;
    for (auto it = loginInfo.begin(); it != loginInfo.end(); ++it)
        login.insert(it.key(), it->isString() ? secretValue(it->toString(), form) : *it);
    return {
        {"apiType", enumIndex(apiType)},
        {"serverType", orNull(serverType)},
        {"serverVersion", orNull(serverVersion)},
        {"synoConnectId", orNull(synoConnectId)},
        {"mainHost", orNull(mainHost)},
        {"bakHost", orNull(bakHost)},
        {"loginInfo", login},
        {"username", orNull(username)},
        {"password", secretValue(password, form)},
        {"scanning", scanning},
        {"songCount", songCount},
        {"lastScanTime", lastScanTime.value_or(QDateTime::currentDateTime()).toString(kTimeFormat)},
        {"searchHistory", QJsonArray::fromStringList(searchHistory)},
    };
}

void LibrarySettings::addSearchKeyword(const QString& keyword)
{
    // Removing first keeps the list free of copies. With 10 keywords, a new one makes 11 and the
    // oldest goes; a repeated one makes 9, then 10, and nothing is lost.
    searchHistory.removeAll(keyword);
    searchHistory.prepend(keyword);
    while (searchHistory.size() > 10)
        searchHistory.removeLast();
}

LibrarySettingsHolder::LibrarySettingsHolder(std::shared_ptr<LibrarySettings> value, QObject* parent)
    : QObject(parent), m_value(std::move(value))
{
}

void LibrarySettingsHolder::set(std::shared_ptr<LibrarySettings> value)
{
    // Compares pointers, not contents, so editing the held record in place and setting it again
    // stays silent.
    if (value == m_value)
        return;
    // Assigned before the signal, so a listener calling value gets the new record. The pointer
    // must not be null, as value dereferences it unchecked.
    m_value = std::move(value);
    emit changed();
}

} // namespace velorin
