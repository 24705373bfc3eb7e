#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace velorin::test {

// An XML Schema (XSD) loaded once with libxml2; checks whole documents against it.
class XmlSchema {
public:
    explicit XmlSchema(const QString& xsdPath);
    ~XmlSchema();
    XmlSchema(const XmlSchema&) = delete;
    XmlSchema& operator=(const XmlSchema&) = delete;

    // The Subsonic REST API schema 1.16.1 from the test fixtures.
    static const XmlSchema& subsonic();

    // What is wrong with the document (the schema's own load errors included); empty when it validates.
    QStringList problems(const QByteArray& document) const;

private:
    struct Parsed;
    std::unique_ptr<Parsed> m_parsed;
    QStringList m_loadProblems;
};

} // namespace velorin::test
