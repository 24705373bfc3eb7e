/*
 * Keeps a page's working copy of one server's address list in step with the shared ServerConfig.
 * setServerId() looks the server up and reload() fills m_entries from its hosts. Adding, editing
 * and deleting then change both lists and call store(), while a drag changes m_entries alone until
 * finishHostReorder() writes the order back. The client holds an index into the hosts, so deleting
 * and reordering also correct that index. Rows are built afresh on every read, so emitting
 * changed() is enough to redraw them.
 */
#include "pages/hosts/server_hosts_controller.h"

#include "app/router/app_router.h"
#include "pages/navigation/page_router.h"
#include "base/logging.h"
#include "base/task.h"
#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "pages/library/stored_server.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config_list.h"
#include "base/app_events.h"
#include "server/hosts/server_hosts.h"
#include "server/hosts/switch_to_host.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "server/signin/candidate_login_urls.h"

#include <QDebug>
#include <QPointer>

namespace velorin {

ServerHostsController::ServerHostsController(QObject* parent) : QObject(parent)
{
    // entries() asks the client for the address in use on every read, so a line change needs a
    // redraw but no reload of m_entries.
    m_hostChanged = appEventBus().on<ServerLineChangedEvent>(this, [this](const ServerLineChangedEvent&) { emit changed(); });
}

void ServerHostsController::setServerId(const QString& id)
{
    m_id = id;
    // m_server may be null afterwards; the page then has no rows, and addHost(), editHost() and
    // deleteHost() return false.
    m_server = storedServer(m_config, id);
    reload();
}

void ServerHostsController::reload()
{
    m_entries.clear();
    // The address at load time doubles as the row's key. editHost() changes the address but leaves
    // the key, so a row keeps its identity until the next reload.
    if (m_server)
        for (const HostInfo& host : m_server->hosts)
            m_entries.append({host.url, host});
    emit changed();
}

void ServerHostsController::store()
{
    // Without a server, a configuration or a callback this does nothing, though the change already
    // made to m_server stands.
    if (m_server && m_server->configuration() && m_server->configuration()->onChanged)
        m_server->configuration()->onChanged();
}

QString ServerHostsController::currentUrl() const
{
    return m_server && m_server->client ? m_server->client->currentBaseUrl() : QString();
}

QVariantMap ServerHostsController::texts() const
{
    const AppLocalizations& t = appLocalizations();
    return {{QStringLiteral("title"), t.pick(QStringLiteral("Connection"), QStringLiteral("连接线路配置"))},
            {QStringLiteral("add"), t.pick(QStringLiteral("Add"), QStringLiteral("添加"))},
            {QStringLiteral("save"), t.pick(QStringLiteral("Save"), QStringLiteral("保存"))},
            {QStringLiteral("edit"), t.pick(QStringLiteral("Edit"), QStringLiteral("编辑"))},
            {QStringLiteral("delete"), t.pick(QStringLiteral("Delete"), QStringLiteral("删除"))},
            {QStringLiteral("hint"), QStringLiteral("http://192.168.1.2:4533/")}};
}

QVariantList ServerHostsController::entries() const
{
    const AppLocalizations& t = appLocalizations();
    const QString inUse = currentUrl();
    QVariantList out;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries.at(i);
        // The label comes from the position, not from the host, so a drag relabels the rows: three
        // entries read "Main network", "Backup network 1" and "Backup network 2" in whatever order
        // they now stand.
        const QString label = i == 0 ? t.pick(QStringLiteral("Main network"), QStringLiteral("主线路"))
                                     : t.pick(QStringLiteral("Backup network"), QStringLiteral("备用线路"))
                                           + u' ' + QString::number(i);
        // An empty inUse means there is no client address to compare with, so no row is marked.
        // The row in use cannot be deleted even when it can be edited.
        out << QVariantMap{{QStringLiteral("key"), entry.key},
                           {QStringLiteral("url"), entry.host.url},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("inUse"), !inUse.isEmpty() && entry.host.url == inUse},
                           {QStringLiteral("canModify"), entry.host.canModify},
                           {QStringLiteral("canDelete"), entry.host.canModify && entry.host.url != inUse}};
    }
    return out;
}

bool ServerHostsController::addHost(const QString& url)
{
    if (!m_server)
        return false;
    // Success is judged by the list having grown: an unchanged size after the merge means the
    // address was not added, and nothing is stored.
    const qsizetype before = m_server->hosts.size();
    mergeServerHosts(*m_server, {HostInfo{url, true}});
    if (m_server->hosts.size() == before)
        return false;
    store();
    // Takes the last host as the new one, which relies on the merge appending at the end.
    m_entries.append({url, m_server->hosts.last()});
    emit changed();
    return true;
}

bool ServerHostsController::editHost(const QString& oldUrl, const QString& newUrl)
{
    if (!m_server || !m_server->client)
        return false;
    auto entry = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.host.url == oldUrl; });
    if (entry == m_entries.end())
        return false;
    // another line with the new address would make two equal lines
    if (oldUrl != newUrl && std::any_of(m_server->hosts.cbegin(), m_server->hosts.cend(),
                                        [&](const HostInfo& h) { return h.url == newUrl; }))
        return false;
    // The row and the server's host are separate copies, so the address is replaced in both. They
    // are matched by address because a drag in progress can leave the two lists in different
    // orders.
    entry->host.url = newUrl;
    for (HostInfo& host : m_server->hosts)
        if (host.url == oldUrl) {
            host.url = newUrl;
            break;
        }
    store();
    emit changed();
    return true;
}

bool ServerHostsController::deleteHost(const QString& url)
{
    // The last remaining line and the one the client is on are refused, so a server keeps at least
    // one address.
    if (!m_server || !m_server->client || m_server->hosts.size() <= 1 || url == currentUrl())
        return false;
    const auto entry =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.host.canModify && e.host.url == url; });
    if (entry == m_entries.end())
        return false;
    m_entries.erase(entry);
    const auto at = std::find_if(m_server->hosts.begin(), m_server->hosts.end(), [&](const HostInfo& h) { return h.url == url; });
    if (at != m_server->hosts.end()) {
        const int position = int(at - m_server->hosts.begin());
        // Removing a host ahead of the client's shifts the later ones down by one, so the index
        // follows. With the client at index 2 of A, B, C, deleting A makes it 1, which is still C.
        if (position < m_server->client->hostIndex())
            m_server->client->setHostIndex(m_server->client->hostIndex() - 1);
        m_server->hosts.erase(at);
    }
    store();
    emit changed();
    return true;
}

bool ServerHostsController::moveHostEntry(const QString& draggedKey, const QString& targetKey)
{
    // Reorders the page's rows alone; the server's hosts and the client's index wait for
    // finishHostReorder().
    qDebug().noquote() << QStringLiteral("Reordering ") + draggedKey + QStringLiteral(" -> ") + targetKey;
    auto indexOf = [this](const QString& key) {
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (m_entries.at(i).key == key)
                return i;
        return qsizetype(-1);
    };
    const qsizetype from = indexOf(draggedKey);
    const qsizetype to = indexOf(targetKey);
    if (from >= 0 && to >= 0 && from != to) {
        // The dragged row ends up at the target's old index: in A, B, C, dragging A onto C gives
        // B, C, A.
        m_entries.move(from, to);
        emit changed();
    }
    return true;
}

void ServerHostsController::finishHostReorder(const QString& draggedKey)
{
    // The dragged key serves the log line alone; the new order is read from m_entries as the moves
    // left it.
    QString url;
    for (const Entry& entry : m_entries)
        if (entry.key == draggedKey)
            url = entry.host.url;
    qDebug().noquote() << QStringLiteral("Reordering finished for ") + url + QStringLiteral("}");
    if (!m_server || !m_server->client)
        return;
    const QString inUse = currentUrl();
    QList<HostInfo> order;
    int position = -1;
    for (const Entry& entry : m_entries) {
        // Notes where the address in use lands, so that the client can stay on the same host. With
        // A in use and the order now B, C, A, position is 2.
        if (entry.host.url == inUse)
            position = int(order.size());
        order << entry.host;
    }
    // Without the address in use among the rows there is no index to give the client, so the
    // server keeps its old order.
    if (position < 0)
        return;
    // The hosts and the index belong together: changing one without the other would leave the
    // client pointing at a different address.
    m_server->hosts = order;
    m_server->client->setHostIndex(position);
    store();
    emit changed();
}

bool ServerHostsController::submitHost(const QString& text, const QString& oldUrl)
{
    if (text.isEmpty())
        return false;
    // Normalised before adding or editing, because the comparisons there are exact string matches.
    // An empty oldUrl means a new line.
    const QString url = normalizeBaseUrl(text);
    const bool done = oldUrl.isEmpty() ? addHost(url) : editHost(oldUrl, url);
    if (done)
        pageRouter().pop();
    else
        showErrorToast(appLocalizations().pick(QStringLiteral("Add failed"), QStringLiteral("添加失败")));
    return done;
}

void ServerHostsController::deleteWithToast(const QString& url)
{
    if (deleteHost(url))
        showSuccessToast(appLocalizations().deleteSuccess());
    else
        showErrorToast(appLocalizations().deleteFailed());
}

// The lambda captures nothing and takes its values as parameters, which the coroutine copies into
// its own frame; captures would be gone once the temporary lambda is destroyed. The QPointer
// covers a controller deleted before the task runs.
void ServerHostsController::switchHost(const QString& url) { spawn([](QPointer<ServerHostsController> self, QString url) -> QCoro::Task<> {
        if (self)
            co_await self->switchHostTask(url);
    }(this, url), QStringLiteral("切换线路")); }

QCoro::Task<bool> ServerHostsController::switchHostTask(QString url)
{
    // The controller can be destroyed during the await. The server, the client and the order are
    // therefore held in locals, and members are touched afterwards only if self is still set.
    QPointer<ServerHostsController> self(this);
    const std::shared_ptr<ServerConfig> server = m_server;
    if (!server || !server->client || url == server->client->currentBaseUrl())
        co_return false;
    QList<HostInfo> order;
    // Stands in when the address is not among the rows; otherwise the row's own host, with its
    // canModify flag, replaces it.
    HostInfo chosen{url, true};
    for (const Entry& entry : m_entries) {
        order << entry.host;
        if (entry.host.url == url)
            chosen = entry.host;
    }
    const std::shared_ptr<MusicService> client = server->client;
    bool moved = false;
    {
        // The inner block ends the loading notice before a failure toast is shown. An exception
        // counts as a failed connection.
        LoadingGuard loading(appLocalizations().pick(QStringLiteral("Connecting..."), QStringLiteral("连接中...")));
        try {
            moved = co_await switchToHost(*client, chosen, order);
        } catch (...) {
            moved = false;
        }
    }
    if (!moved)
        showErrorToast(appLocalizations().pick(QStringLiteral("Connect Failed"), QStringLiteral("连接失败")));
    // Reloads after success and failure alike, so the rows match the server's hosts again and
    // their keys are renewed.
    if (self)
        self->reload();
    co_return moved;
}

void ServerHostsController::openAdd()
{
    // Opens the same page as openEdit(); the absent url parameter is what tells adding from
    // editing.
    pageRouter().pushNamed(QStringLiteral("LibraryHostEditSettings"), {}, {}, m_id);
}

void ServerHostsController::openEdit(const QString& url)
{
    pageRouter().pushNamed(QStringLiteral("LibraryHostEditSettings"), {}, {{QStringLiteral("url"), url}}, m_id);
}

} // namespace velorin
