/*
 * Builds, reads and writes one configured server and manages its ties to credentials,
 * configuration and client. Reading collects hosts, credentials and options from JSON and hands
 * them to create(), which links the credentials back to the server; the stored certificate pins
 * then go to the trust list under the server's id, and writing fetches them from there. A change
 * is announced only while the server belongs to a configuration.
 */
#include "server/config/server_config.h"

#include "server/config/music_service_config.h"
#include "server/http/certificate_trust.h"

#include <QDateTime>
#include <QJsonArray>

#include <stdexcept>

namespace velorin {
namespace {

// Gives no list when the key has none, which stays distinct from an empty list. A single entry
// that is not an object makes the whole read throw.
template <class Record>
std::optional<QList<Record>> readList(const QJsonObject& j, const QString& key)
{
    const auto array = jsonfield::optionalArray(j, key);
    if (!array)
        return std::nullopt;
    QList<Record> out;
    for (const QJsonValue& item : *array) {
        if (!item.isObject())
            throw ReadError("\"" + key + "\": expected objects");
        out << Record::fromJson(item.toObject());
    }
    return out;
}

// Counterpart of readList: a missing list becomes null, an empty one an empty array.
template <class Record>
QJsonValue writeList(const std::optional<QList<Record>>& list, JsonForm form)
{
    if (!list)
        return QJsonValue();
    QJsonArray out;
    for (const Record& r : *list) {
        // Decided at compile time for each record type. Records with secrets, such as
        // PlexResource, take the form and must be given it; the others have a plain toJson().
        if constexpr (requires { r.toJson(form); })
            out << r.toJson(form);
        else
            out << r.toJson();
    }
    return out;
}

} // namespace

QString rowSectionKey(const ServerConfig& server)
{
    // No selection and an empty selection are treated alike.
    const QString key = server.selectedSectionKey.value_or(QString());
    if (!key.isEmpty())
        return key;
    // The three kinds listed fall back to one fixed key. For the rest the result is empty here, so
    // callers must expect an empty key.
    switch (server.serverType) {
    case MusicServerType::subsonic:
    case MusicServerType::navidrome:
    case MusicServerType::audioStation:
        return QStringLiteral("default");
    default:
        return key;
    }
}

QString newServerId()
{
    // Servers made or read within one millisecond still get distinct ids.
    static qint64 last = 0;
    // With last at 5000 and the clock also at 5000 the id is 5001; if the clock is then set back
    // to 4000, the next one is 5002.
    last = std::max(last + 1, QDateTime::currentMSecsSinceEpoch());
    return QString::number(last);
}

std::shared_ptr<ServerConfig> ServerConfig::create(MusicServerType type, QList<HostInfo> hosts,
                                                   std::vector<std::shared_ptr<ServerCredentials>> credentials,
                                                   Options options)
{
    if (!options.username && credentials.empty())
        throw std::logic_error("a server needs a user name or credentials");
    // The constructor is private, so std::make_shared cannot be used.
    std::shared_ptr<ServerConfig> s(new ServerConfig());
    // Refers to this inner pointer and not to the one returned below, so a hold taken through
    // clientHold() does not count as one of the server's holders.
    s->m_self = s;
    // The argument is evaluated even when an id is given; that merely moves the id counter
    // forward.
    s->m_id = options.id.value_or(newServerId());
    s->m_username = options.username.value_or(credentials.empty() ? QString() : credentials.front()->username);
    s->nickname = std::move(options.nickname);
    s->serverType = type;
    s->directMode = options.directMode;
    s->hosts = std::move(hosts);
    s->info = std::move(options.info);
    s->plexResources = std::move(options.plexResources);
    s->selectedPlexResourceName = std::move(options.selectedPlexResourceName);
    s->sections = std::move(options.sections);
    s->selectedSectionKey = std::move(options.selectedSectionKey);
    for (auto& c : credentials) {
        if (!c)
            continue;
        // A raw pointer back to the owner; it does not keep the server alive.
        c->server = s.get();
        // A repeated user name keeps its first place but takes the later credentials: "ann",
        // "bob", "ann" leaves the third entry first and "bob" second.
        auto same = std::find_if(s->m_credentials.begin(), s->m_credentials.end(),
                                 [&](const auto& existing) { return existing->username == c->username; });
        if (same != s->m_credentials.end())
            *same = c;
        else
            s->m_credentials.push_back(c);
    }
    // Taken beforehand because the call below moves s into the deleter.
    ServerConfig* server = s.get();
    // The returned pointer has a count of its own, and its deleter owns the inner pointer. When
    // the last holder lets go, the deleter drops the client and then its inner hold; the object is
    // destroyed once no client hold remains. Without the split, server and client would keep each
    // other alive.
    return std::shared_ptr<ServerConfig>(server, [self = std::move(s)](ServerConfig* gone) mutable {
        // Must come before the inner hold is released, as the server has to exist while its client
        // member is being reset.
        gone->client.reset();
        self.reset();
    });
}

void ServerConfig::notifyChanged() const
{
    if (m_configuration && m_configuration->onChanged)
        m_configuration->onChanged();
}

void ServerConfig::setConfiguration(MusicServiceConfig* configuration)
{
    // Setting the same configuration again is allowed. Passing null while one is set throws as
    // well, so a server leaves only through leaveConfiguration().
    if (m_configuration && m_configuration != configuration)
        throw std::logic_error("server already belongs to another configuration");
    m_configuration = configuration;
}

void ServerConfig::leaveConfiguration(const MusicServiceConfig* configuration)
{
    // The comparison keeps one configuration from detaching a server that belongs to another.
    if (m_configuration == configuration)
        m_configuration = nullptr;
}

std::shared_ptr<ServerCredentials> ServerConfig::credentialsFor(const QString& username) const
{
    for (const auto& c : m_credentials)
        if (c->username == username)
            return c;
    return nullptr;
}

std::shared_ptr<ServerCredentials> currentCredentials(const ServerConfig& server)
{
    // Null is possible for a server made with a user name that none of its credentials carry.
    return server.credentialsFor(server.username());
}

std::shared_ptr<ServerConfig> ServerConfig::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    QList<HostInfo> hosts;
    for (const QJsonValue& h : optionalArray(j, "hosts").value_or(QJsonArray())) {
        if (h.isString()) {
            hosts << HostInfo{h.toString(), false};
        } else if (h.isObject()) {
            try {
                hosts << HostInfo::fromJson(h.toObject());
            } catch (const ReadError&) {
                // A damaged host entry costs only that host.
            }
        }
    }
    Options o;
    // The older key wins when both are present.
    o.sections = readList<MSSection>(j, j.contains("plexSections") ? "plexSections" : "sections");
    const auto type = enumValue(j, "serverType", MusicServerType::subsonic);
    o.nickname = optionalText(j, "nickname");
    o.username = optionalText(j, "username");
    o.selectedPlexResourceName = optionalText(j, "selectedPlexResourceName");
    std::vector<std::shared_ptr<ServerCredentials>> credentials;
    for (const QJsonValue& c : optionalArray(j, "credentials").value_or(QJsonArray())) {
        if (!c.isObject())
            throw ReadError(QStringLiteral("\"credentials\": expected objects"));
        credentials.push_back(ServerCredentials::fromJson(c.toObject()));
    }
    o.plexResources = readList<PlexResource>(j, "plexResources");
    o.selectedSectionKey =
        optionalText(j, j.contains("selectedPlexSectionKey") ? "selectedPlexSectionKey" : "selectedSectionKey");
    o.id = optionalText(j, "id");
    o.directMode = boolean(j, "directMode", false);
    if (const auto info = optionalObject(j, "info"))
        o.info = MusicServerInfo::fromJson(*info);
    // Checked before create(), which would report the same lack as a std::logic_error; bad input
    // should surface as a ReadError.
    if (!o.username && credentials.empty())
        throw ReadError(QStringLiteral("server without \"username\" and credentials"));
    auto server = create(type, std::move(hosts), std::move(credentials), std::move(o));
    // The certificates trusted for the server are stored with it and held by the trust list.
    QList<CertificatePin> pins;
    for (const QJsonValue& p : optionalArray(j, "trustedCertificates").value_or(QJsonArray()))
        if (const auto pin = CertificatePin::fromJson(p.toObject()))
            pins << *pin;
    // Has to follow create(), since a server stored without an id gets one only there. Without
    // pins the trust list is left as it is.
    if (!pins.isEmpty())
        certificateTrust().setPins(server->id(), pins);
    return server;
}

QJsonObject ServerConfig::toJson(JsonForm form) const
{
    using jsonfield::orNull;
    QJsonArray hostList;
    for (const HostInfo& h : hosts)
        hostList << h.toJson();
    QJsonArray credentialList;
    for (const auto& c : m_credentials)
        credentialList << c->toJson(form);
    QJsonObject json{
        {"id", m_id},
        {"directMode", directMode},
        {"nickname", orNull(nickname)},
        {"serverType", enumIndex(serverType)},
        {"hosts", hostList},
        {"credentials", credentialList},
        {"selectedPlexResourceName", orNull(selectedPlexResourceName)},
        {"plexResources", writeList(plexResources, form)},
        {"sections", writeList(sections, form)},
        {"selectedSectionKey", orNull(selectedSectionKey)},
        {"username", m_username},
        {"info", info ? QJsonValue(info->toJson()) : QJsonValue()},
    };
    // The pins live in the trust list and not in the server, so they are looked up by id. The key
    // is omitted when there are none.
    if (const QList<CertificatePin> trusted = certificateTrust().pinsOf(m_id); !trusted.isEmpty()) {
        QJsonArray pins;
        for (const CertificatePin& pin : trusted)
            pins << pin.toJson();
        json.insert(QStringLiteral("trustedCertificates"), pins);
    }
    return json;
}

} // namespace velorin
