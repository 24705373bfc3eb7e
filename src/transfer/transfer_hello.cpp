/*
 * Builds the identity a transfer side announces, writes it as JSON or as query pairs, and reads it
 * back from a map with a type check on each member. Query pairs carry the two versions as text, so
 * the reader takes them as text or as numbers. The same keys are spelled out in both writers and
 * in the reader, so a renamed member has to change in all three.
 */
#include "transfer/transfer_hello.h"

#include "app/startup/version_info.h"
#include "settings/global_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <array>

namespace velorin {
namespace {

// Both lists are read with fromLatin1, so a new word must stay within Latin-1; the draw follows
// the array sizes by itself.
constexpr std::array kAdjectives{"Brave", "Calm", "Bright", "Quiet", "Swift", "Gentle", "Happy", "Lucky", "Silver",
                                 "Golden", "Wild", "Clever", "Sunny", "Misty", "Bold", "Merry", "Noble", "Rapid",
                                 "Proud", "Warm", "Cool", "Tiny", "Grand", "Jolly"};
constexpr std::array kNouns{"Tiger", "River", "Cloud", "Maple", "Falcon", "Harbor", "Meadow", "Comet", "Piano",
                            "Forest", "Lantern", "Otter", "Garden", "Island", "Violin", "Panda", "Rocket",
                            "Willow", "Breeze", "Canyon", "Dolphin", "Ember", "Pebble", "Sparrow"};

// A value as JSON text, encoded by the JSON writer rather than by hand.
QByteArray jsonValue(const QJsonValue& value)
{
    // QJsonDocument takes an array or object at the top, so the value is wrapped and the brackets
    // cut off again: the text Calm becomes ["Calm"], then "Calm".
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

std::optional<int> versionValue(const QVariant& value)
{
    // Text " 19 " gives 19 and "abc" gives 1, while a missing value gives none.
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        return ok ? n : 1;
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    // The round trip through qint64 drops fractions: 19.0 passes, 19.5 differs from 19 and gives
    // none.
    if (!ok || d != double(qint64(d)))
        return std::nullopt;
    return int(d);
}

} // namespace

TransferHello TransferHello::own()
{
    const VersionInfo version = readVersionInfo();
    TransferHello hello;
    hello.clientName = QStringLiteral("Velorin");
    hello.clientVersion = version.version;
    hello.buildNumber = version.buildNumber;
    hello.friendlyName = randomFriendlyName();
    hello.settingsVersion = GlobalSettings::instance().settingsVersion;
    hello.dbVersion = 19;
    return hello;
}

QByteArray TransferHello::toJson() const
{
    // A list keeps this order, where a QJsonObject would sort its keys.
    const QList<QPair<const char*, QJsonValue>> members{
        {"clientName", clientName},     {"clientVersion", clientVersion},     {"buildNumber", buildNumber},
        {"friendlyName", friendlyName}, {"settingsVersion", settingsVersion}, {"dbVersion", dbVersion}};
    QByteArray out("{");
    for (const auto& [key, value] : members) {
        // Size 1 means that just the opening brace is there, so the first member gets no comma.
        if (out.size() > 1)
            out += ',';
        out += jsonValue(QString::fromLatin1(key)) + ':' + jsonValue(value);
    }
    return out + '}';
}

QList<QPair<QString, QString>> TransferHello::toQuery() const
{
    return {{QStringLiteral("clientName"), clientName},
            {QStringLiteral("clientVersion"), clientVersion},
            {QStringLiteral("buildNumber"), buildNumber},
            {QStringLiteral("friendlyName"), friendlyName},
            {QStringLiteral("settingsVersion"), QString::number(settingsVersion)},
            {QStringLiteral("dbVersion"), QString::number(dbVersion)}};
}

std::optional<TransferHello> TransferHello::fromMap(const QVariantMap& map)
{
    TransferHello hello;
    for (auto [key, field] : {std::pair{"clientName", &hello.clientName}, std::pair{"clientVersion", &hello.clientVersion},
                              std::pair{"buildNumber", &hello.buildNumber}, std::pair{"friendlyName", &hello.friendlyName}}) {
        const QVariant value = map.value(QString::fromLatin1(key));
        // A missing key yields an invalid QVariant, whose type is not QString, so it is refused
        // here as well.
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        *field = value.toString();
    }
    const auto settings = versionValue(map.value(QStringLiteral("settingsVersion")));
    const auto db = versionValue(map.value(QStringLiteral("dbVersion")));
    if (!settings || !db)
        return std::nullopt;
    hello.settingsVersion = *settings;
    hello.dbVersion = *db;
    return hello;
}

std::optional<long long> buildNumberValue(const QString& text)
{
    bool ok = false;
    const long long n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

QString randomFriendlyName()
{
    QRandomGenerator& random = *QRandomGenerator::global();
    // A coin toss picks the list of the first word. When both words are nouns they are drawn
    // independently and may be the same one.
    const bool adjective = random.bounded(2) == 0;
    const char* first = adjective ? kAdjectives[random.bounded(int(kAdjectives.size()))]
                                  : kNouns[random.bounded(int(kNouns.size()))];
    const char* second = kNouns[random.bounded(int(kNouns.size()))];
    return QString::fromLatin1(first) + QString::fromLatin1(second);
}

} // namespace velorin
