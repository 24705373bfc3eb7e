#pragma once

#include "support/fake_http_server.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velorin::test {

// The published OpenSubsonic API definition (its OpenAPI file in the test fixtures): which
// endpoints exist, how each is asked for, and the query parameters each takes. The Subsonic
// fakes check every request they receive against it.
class SubsonicApiDefinition {
public:
    explicit SubsonicApiDefinition(const QString& openApiPath);
    static const SubsonicApiDefinition& published();

    // What the definition finds wrong with a request under "/rest/": an endpoint it does not
    // have; a method it does not define for it, or a POST that comes without the form body it
    // defines (a POST also needs the server's "formPost" extension, which `formPost` says);
    // a query parameter it does not know, a required one that is missing, one sent twice that
    // is not a list. The common ones (authentication, version, client, format) belong to every
    // endpoint. Empty when the request holds to it; the definition's own load failure is a problem.
    QStringList problems(const RecordedRequest& request, bool formPost = false) const;

private:
    struct Operation {
        QSet<QString> parameters;
        QSet<QString> required;
        QSet<QString> lists;
    };
    struct Endpoint {
        bool get = false;
        bool post = false;
        Operation query;
    };
    QHash<QString, Endpoint> m_endpoints;
    QSet<QString> m_common;
    QString m_loadProblem;
};

} // namespace velorin::test
