/*
 * Loads an XSD with libxml2 and reports what is wrong with XML documents as a list of strings,
 * where an empty list means valid. The constructor parses the schema once and keeps either the
 * parsed form or the load errors. Each later check parses its own document, validates it and frees
 * it again. Loading and validating both send libxml2's structured errors through one callback into
 * a QStringList.
 */
#include "support/xml_schema.h"

#include <QFile>
#include <QMutex>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace velorin::test {

namespace {

// `sink` is the pointer given when the callback was registered, so it must point to a QStringList
// that outlives the parse or validation.
void collect(void* sink, xmlErrorPtr error)
{
    if (!error || !error->message)
        return;
    // libxml2 ends its messages with a newline, which trimmed() takes off.
    static_cast<QStringList*>(sink)->append(QStringLiteral("line %1: %2")
                                                .arg(error->line)
                                                .arg(QString::fromUtf8(error->message).trimmed()));
}

} // namespace

struct XmlSchema::Parsed {
    xmlSchemaPtr schema = nullptr;
    mutable QMutex mutex;  // a schema is read-only, but one check at a time keeps the error sink simple
};

XmlSchema::XmlSchema(const QString& xsdPath) : m_parsed(std::make_unique<Parsed>())
{
    QFile file(xsdPath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadProblems.append(QStringLiteral("cannot read ") + xsdPath);
        return;
    }
    const QByteArray text = file.readAll();
    xmlSchemaParserCtxtPtr context = xmlSchemaNewMemParserCtxt(text.constData(), int(text.size()));
    xmlSchemaSetParserStructuredErrors(context, collect, &m_loadProblems);
    m_parsed->schema = xmlSchemaParse(context);
    xmlSchemaFreeParserCtxt(context);
    // Failure without a message still leaves an entry, so problems() can't return an empty list
    // for a schema that didn't load.
    if (!m_parsed->schema && m_loadProblems.isEmpty())
        m_loadProblems.append(QStringLiteral("the schema did not load: ") + xsdPath);
}

XmlSchema::~XmlSchema()
{
    if (m_parsed->schema)
        xmlSchemaFree(m_parsed->schema);
}

const XmlSchema& XmlSchema::subsonic()
{
    static const XmlSchema schema(QStringLiteral(VELORIN_TEST_FIXTURES "/protocols/subsonic-rest-api-1.16.1.xsd"));
    return schema;
}

QStringList XmlSchema::problems(const QByteArray& document) const
{
    // Without a schema every document is reported as faulty, so a missing fixture can't pass as
    // valid.
    if (!m_parsed->schema)
        return m_loadProblems;
    const QMutexLocker lock(&m_parsed->mutex);
    QStringList found;
    xmlDocPtr parsed = xmlReadMemory(document.constData(), int(document.size()), "reply.xml", nullptr, XML_PARSE_NONET);
    if (!parsed)
        return {QStringLiteral("not well-formed XML")};
    xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(m_parsed->schema);
    xmlSchemaSetValidStructuredErrors(context, collect, &found);
    const int result = xmlSchemaValidateDoc(context, parsed);
    xmlSchemaFreeValidCtxt(context);
    xmlFreeDoc(parsed);
    // A non-zero result means invalid or an internal error; either must leave the list non-empty.
    if (result != 0 && found.isEmpty())
        found.append(QStringLiteral("does not validate"));
    return found;
}

} // namespace velorin::test
