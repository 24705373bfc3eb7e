/*
 * Reads an OpenAPI file into a table of endpoints and holds recorded requests against it. The
 * constructor fills the table and the set of common parameters, or notes why it could not.
 * problems() then looks the endpoint up by the last part of the request's path and checks the
 * method, the form body and the parameters in turn, gathering what it finds as readable sentences.
 * Nothing is changed after loading, so one definition serves any number of checks.
 */
#include "support/subsonic_api_definition.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velorin::test {

SubsonicApiDefinition::SubsonicApiDefinition(const QString& openApiPath)
{
    QFile file(openApiPath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadProblem = QStringLiteral("cannot read ") + openApiPath;
        return;
    }
    // Malformed JSON gives an empty object here, so it ends in the "no paths" message below.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject paths = root.value(QLatin1String("paths")).toObject();
    if (paths.isEmpty()) {
        m_loadProblem = QStringLiteral("no paths in ") + openApiPath;
        return;
    }
    // The security schemes name the parameters every call carries.
    const QJsonObject schemes = root.value(QLatin1String("components")).toObject().value(QLatin1String("securitySchemes")).toObject();
    // Schemes carried elsewhere, such as in a header, are left out, because problems() looks only
    // at query and form items.
    for (const QJsonValue scheme : schemes)
        if (scheme.toObject().value(QLatin1String("in")) == QLatin1String("query"))
            m_common.insert(scheme.toObject().value(QLatin1String("name")).toString());

    for (auto path = paths.begin(); path != paths.end(); ++path) {
        // "/rest/getSong" is stored as "getSong"; problems() cuts the request's path the same way,
        // so the two names meet.
        const QString name = path.key().section(QLatin1Char('/'), -1);
        const QJsonObject methods = path.value().toObject();
        Endpoint endpoint;
        endpoint.get = methods.contains(QLatin1String("get"));
        endpoint.post = methods.contains(QLatin1String("post"));
        // The parameters come from the GET operation alone, and problems() holds a POST to the
        // same set.
        for (const QJsonValue parameter : methods.value(QLatin1String("get")).toObject().value(QLatin1String("parameters")).toArray()) {
            const QJsonObject p = parameter.toObject();
            if (p.value(QLatin1String("in")) != QLatin1String("query"))
                continue;
            const QString key = p.value(QLatin1String("name")).toString();
            endpoint.query.parameters.insert(key);
            if (p.value(QLatin1String("required")).toBool())
                endpoint.query.required.insert(key);
            // An array parameter is the one kind that may be repeated in a request.
            if (p.value(QLatin1String("schema")).toObject().value(QLatin1String("type")) == QLatin1String("array"))
                endpoint.query.lists.insert(key);
        }
        m_endpoints.insert(name, endpoint);
    }
}

const SubsonicApiDefinition& SubsonicApiDefinition::published()
{
    // Loaded at the first call and kept until the program ends, so the file is parsed once for all
    // callers.
    static const SubsonicApiDefinition definition(QStringLiteral(VELORIN_TEST_FIXTURES "/protocols/opensubsonic-bundled.json"));
    return definition;
}

QStringList SubsonicApiDefinition::problems(const RecordedRequest& request, bool formPost) const
{
    // Without a loaded table each request would look like an unknown endpoint, so the real cause
    // is given instead.
    if (!m_loadProblem.isEmpty())
        return {m_loadProblem};
    // "/rest/getSong.view" becomes "getSong.view" and then, five characters shorter, "getSong".
    QString name = request.path.section(QLatin1Char('/'), -1);
    if (name.endsWith(QLatin1String(".view")))
        name.chop(5);
    const auto endpoint = m_endpoints.constFind(name);
    if (endpoint == m_endpoints.constEnd())
        return {QStringLiteral("the definition has no endpoint ") + name};

    QStringList found;
    if (request.method == "GET") {
        if (!endpoint->get)
            found << QStringLiteral("the definition has no GET of ") + name;
    } else if (request.method == "POST") {
        if (!endpoint->post)
            found << QStringLiteral("the definition has no POST of ") + name;
        // The checks of a POST do not exclude one another: one request can add several problems.
        if (!formPost)
            found << QStringLiteral("a POST needs the formPost extension, which this server does not announce");
        if (!request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
            found << QStringLiteral("a POST without its form body (Content-Type \"%1\", %2 bytes)")
                         .arg(QString::fromLatin1(request.header("Content-Type")))
                         .arg(request.body.size());
    } else {
        found << QStringLiteral("the definition has no %1 of %2").arg(QString::fromLatin1(request.method), name);
    }

    // A POST carries its parameters in the form; GET in the query.
    const QList<QPair<QString, QString>> items = request.method == "POST" ? request.queryItems + request.formItems()
                                                                         : request.queryItems;
    // Counts how often each name comes, whatever its value: "id=1&id=2" gives 2 for "id", a
    // problem unless "id" is a list.
    QHash<QString, int> counts;
    for (const auto& [key, value] : items)
        counts[key] += 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // A common parameter passes the first test but still meets the second, so sending it twice
        // is reported.
        if (!m_common.contains(it.key()) && !endpoint->query.parameters.contains(it.key()))
            found << QStringLiteral("%1 takes no parameter \"%2\"").arg(name, it.key());
        else if (it.value() > 1 && !endpoint->query.lists.contains(it.key()))
            found << QStringLiteral("%1 takes \"%2\" once, not %3 times").arg(name, it.key()).arg(it.value());
    }
    // A required parameter sent with an empty value counts as present.
    for (const QString& key : endpoint->query.required)
        if (!counts.contains(key))
            found << QStringLiteral("%1 needs \"%2\"").arg(name, key);
    return found;
}

} // namespace velorin::test
