#pragma once

#include "settings/settings_fields.h"
#include "settings/server_enums.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace velorin {

// "library_settings": the single server kept before the server configuration existed, and
// the search history. The upgrade to settings version 1 moves its server away.
struct LibrarySettings {
    MusicServerType apiType = MusicServerType::subsonic;
    std::optional<QString> serverType;
    std::optional<QString> serverVersion;
    std::optional<QString> synoConnectId;
    std::optional<QString> mainHost;
    std::optional<QString> bakHost;
    // Login data of the kind ("cookies"/"deviceId", "Token"/"UserId", "s"/"t"/"u").
    QJsonObject loginInfo;
    std::optional<QString> username;
    std::optional<QString> password;
    bool scanning = false;
    int songCount = 0;
    std::optional<QDateTime> lastScanTime;  // written as the save time when none
    QStringList searchHistory;              // newest first

    static LibrarySettings fromJson(const QJsonObject& json);
    // The stored form protects the password and the login data.
    QJsonObject toJson(JsonForm form = JsonForm::memory) const;

    // Puts `keyword` first, drops an earlier copy and keeps at most 10 keywords.
    void addSearchKeyword(const QString& keyword);
};

// Holds the LibrarySettings record and tells its listeners when a different record object is set.
class LibrarySettingsHolder : public QObject {
    Q_OBJECT
public:
    explicit LibrarySettingsHolder(std::shared_ptr<LibrarySettings> value, QObject* parent = nullptr);

    LibrarySettings& value() const { return *m_value; }
    std::shared_ptr<LibrarySettings> record() const { return m_value; }
    // Setting the record already held tells nobody.
    void set(std::shared_ptr<LibrarySettings> value);

signals:
    void changed();

private:
    std::shared_ptr<LibrarySettings> m_value;
};

} // namespace velorin
