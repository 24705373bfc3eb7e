#pragma once

#include "cache/proxy_upstream.h"

#include <QNetworkReply>
#include <QPointer>

namespace velorin {

// A proxied request through the network client (used for https, where the client brings TLS).
class ReplyUpstream : public ProxyUpstream {
    Q_OBJECT
public:
    ReplyUpstream(const Request& request, QNetworkAccessManager* client, QObject* parent);
    ~ReplyUpstream() override;

    bool hasHead() const override;
    int status() const override;
    QByteArray reason() const override;
    ProxyHeaders headers() const override;
    QByteArray read(qint64 maxSize) override;
    bool atEnd() const override;
    bool failed() const override;
    QString errorString() const override;
    void abort() override;

private:
    QPointer<QNetworkReply> m_reply; // stays the client's child: the client may go first at a restart
    bool m_finished = false;
};

} // namespace velorin
