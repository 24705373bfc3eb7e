#include "model/xml_node.h"

#include "base/logging.h"
#include "model/invalid_utf8_marker.h"
#include "model/read_error.h"
#include "model/text_bounds.h"
#include "model/unreadable_items.h"
#include "model/xml_value_cutter.h"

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

namespace {

// A reader over a whole document that takes it a block at a time (the reader's own over a byte
// array decodes all of it at once, twice its size), its values cut as they come: it holds
// decoded a block and the token it stands in, never the document nor a hostile value. Values
// longer than kMaxReplyValueChars are cut to that, and a line tells how many were once the
// reading is done.
struct DocumentReader {
    explicit DocumentReader(const QByteArray& data)
        : marked(withInvalidUtf8Marked(data)), cutter(marked, kMaxReplyValueBytes, kMaxXmlTagBytes)
    {
        reader.setDevice(&cutter);
    }
    ~DocumentReader()
    {
        if (cutValues > 0)
            logWarning(QStringLiteral("A reply held %1 value(s) longer than %2 characters: cut to that length")
                           .arg(cutValues)
                           .arg(kMaxReplyValueChars));
    }
    DocumentReader(const DocumentReader&) = delete;
    DocumentReader& operator=(const DocumentReader&) = delete;

    QString value(QStringView text)
    {
        if (text.size() <= kMaxReplyValueChars)
            return text.toString();
        ++cutValues;
        return cutText(text.left(kMaxReplyValueChars + 1).toString(), kMaxReplyValueChars);
    }

    // Counts a node of the tree being built; a tree of more than kMaxXmlNodes is refused.
    void countNode()
    {
        if (++nodes > kMaxXmlNodes)
            throw ReadError(QStringLiteral("XML reply of more than %1 elements and texts").arg(kMaxXmlNodes));
    }

    QByteArray marked;
    XmlValueCutter cutter;
    QXmlStreamReader reader;
    qint64 cutValues = 0;
    qint64 nodes = 0;
};

XmlNode startedElement(DocumentReader& document)
{
    const QXmlStreamReader& reader = document.reader;
    document.countNode();
    XmlNode node;
    node.name = reader.qualifiedName().toString();
    for (const auto& a : reader.attributes())
        node.attributes.append({a.qualifiedName().toString(), document.value(a.value())});
    return node;
}

[[noreturn]] void throwMalformed(const QXmlStreamReader& reader)
{
    throw ReadError(QStringLiteral("Malformed XML: ") + reader.errorString());
}

void checkDepth(int nesting)
{
    if (nesting >= kMaxXmlDepth)
        throw ReadError(QStringLiteral("XML nesting too deep"));
}

// The element whose start the reader stands on, with all it holds, up to and including its end.
// `nesting` is how many elements enclose it.
XmlNode readElement(DocumentReader& document, int nesting)
{
    QXmlStreamReader& reader = document.reader;
    // Each tree built counts its own nodes: the streamed readers build one per item.
    document.nodes = 0;
    XmlNode element = startedElement(document);
    std::vector<XmlNode*> open{&element};   // path from `element` to the element being read
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            checkDepth(nesting + int(open.size()));
            auto& siblings = open.back()->children;
            siblings.push_back(startedElement(document));
            open.push_back(&siblings.back());
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            if (open.empty())
                return element;
            break;
        case QXmlStreamReader::Characters: {
            document.countNode();
            XmlNode text;
            text.kind = XmlNode::Kind::text;
            text.text = document.value(reader.text());
            open.back()->children.push_back(std::move(text));
            break;
        }
        default:
            break;
        }
    }
    throwMalformed(reader);
}

} // namespace

XmlNode parseXmlDocument(const QByteArray& data)
{
    DocumentReader document(data);
    QXmlStreamReader& reader = document.reader;
    std::optional<XmlNode> root;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (root)
            throw ReadError(QStringLiteral("XML has more than one root element"));
        root = readElement(document, 0);
    }
    if (reader.hasError())
        throwMalformed(reader);
    if (!root)
        throw ReadError(QStringLiteral("XML document has no root element"));
    return std::move(*root);
}

void forEachChildOfFirstChild(const QByteArray& data, const std::function<void(const XmlNode&)>& visit)
{
    DocumentReader document(data);
    QXmlStreamReader& reader = document.reader;
    bool rootSeen = false;
    int open = 0;             // elements open around the reader
    int firstLevelSeen = 0;   // children of the root begun so far
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            checkDepth(open);
            if (open == 0) {
                if (rootSeen)
                    throw ReadError(QStringLiteral("XML has more than one root element"));
                rootSeen = true;
            } else if (open == 1) {
                ++firstLevelSeen;
            } else if (open == 2 && firstLevelSeen == 1) {
                visit(readElement(document, open));
                break;
            }
            ++open;
            break;
        case QXmlStreamReader::EndElement:
            --open;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throwMalformed(reader);
    if (!rootSeen)
        throw ReadError(QStringLiteral("XML document has no root element"));
}

struct XmlGrandchildStream::State {
    State(const QByteArray& data, QString parent) : document(data), parentName(std::move(parent)) {}

    DocumentReader document;
    QString parentName;
    bool rootSeen = false;
    bool done = false;
    bool inParent = false;     // inside a child of the first child named parentName
    int open = 0;              // elements open around the reader
    int firstLevelSeen = 0;    // children of the root begun so far
};

XmlGrandchildStream::XmlGrandchildStream(const QByteArray& data, QString parentName)
    : m_state(std::make_unique<State>(data, std::move(parentName)))
{
}

XmlGrandchildStream::~XmlGrandchildStream() = default;
XmlGrandchildStream::XmlGrandchildStream(XmlGrandchildStream&&) noexcept = default;
XmlGrandchildStream& XmlGrandchildStream::operator=(XmlGrandchildStream&&) noexcept = default;

bool XmlGrandchildStream::next(int count, const std::function<void(const XmlNode&)>& visit)
{
    State& s = *m_state;
    QXmlStreamReader& reader = s.document.reader;
    for (int handed = 0; !s.done && handed < count;) {
        if (reader.atEnd()) {
            if (reader.hasError())
                throwMalformed(reader);
            if (!s.rootSeen)
                throw ReadError(QStringLiteral("XML document has no root element"));
            s.done = true;
            break;
        }
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            checkDepth(s.open);
            if (s.open == 0) {
                if (s.rootSeen)
                    throw ReadError(QStringLiteral("XML has more than one root element"));
                s.rootSeen = true;
            } else if (s.open == 1) {
                ++s.firstLevelSeen;
            } else if (s.open == 2) {
                s.inParent = s.firstLevelSeen == 1 && reader.name() == s.parentName;
            } else if (s.open == 3 && s.inParent) {
                visit(readElement(s.document, s.open));
                ++handed;
                break;
            }
            ++s.open;
            break;
        case QXmlStreamReader::EndElement:
            --s.open;
            break;
        default:
            break;
        }
    }
    return !s.done;
}

} // namespace velorin
