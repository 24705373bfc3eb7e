#include "model/xml_node.h"

#include "model/read_error.h"

#include <QXmlStreamReader>

namespace velorin {

std::optional<QString> XmlNode::attribute(QAnyStringView attributeName) const
{
    for (const auto& a : attributes)
        if (QAnyStringView::equal(a.first, attributeName))
            return a.second;
    return std::nullopt;
}

QString XmlNode::textContent() const
{
    if (kind == Kind::text)
        return text;
    QString out;
    // Iterative walk: depth is bounded by the parser, but keep the stack small anyway.
    std::vector<const XmlNode*> stack;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.push_back(&*it);
    while (!stack.empty()) {
        const XmlNode* n = stack.back();
        stack.pop_back();
        if (n->kind == Kind::text)
            out += n->text;
        else
            for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
                stack.push_back(&*it);
    }
    return out;
}

const XmlNode* XmlNode::firstChild(QAnyStringView elementName) const
{
    for (const auto& c : children)
        if (c.isElement() && QAnyStringView::equal(c.name, elementName))
            return &c;
    return nullptr;
}

XmlNode parseXmlDocument(const QByteArray& data)
{
    QXmlStreamReader reader(data);
    std::optional<XmlNode> root;
    std::vector<XmlNode*> open;   // path from the root to the element being read
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            if (static_cast<int>(open.size()) >= kMaxXmlDepth)
                throw ReadError(QStringLiteral("XML nesting too deep"));
            XmlNode node;
            node.name = reader.qualifiedName().toString();
            for (const auto& a : reader.attributes())
                node.attributes.append({a.qualifiedName().toString(), a.value().toString()});
            if (open.empty()) {
                if (root)
                    throw ReadError(QStringLiteral("XML has more than one root element"));
                root = std::move(node);
                open.push_back(&*root);
            } else {
                auto& siblings = open.back()->children;
                siblings.push_back(std::move(node));
                open.push_back(&siblings.back());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty()) {
                XmlNode text;
                text.kind = XmlNode::Kind::text;
                text.text = reader.text().toString();
                open.back()->children.push_back(std::move(text));
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw ReadError(QStringLiteral("Malformed XML: ") + reader.errorString());
    if (!root)
        throw ReadError(QStringLiteral("XML document has no root element"));
    return std::move(*root);
}

} // namespace velorin
