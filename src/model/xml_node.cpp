#include "model/xml_node.h"

#include "model/read_error.h"
#include "model/unreadable_items.h"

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

// Length of the well-formed UTF-8 sequence at `i`, 0 when there is none (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF).
int utf8SequenceAt(const QByteArray& data, qsizetype i)
{
    const auto byte = [&](qsizetype k) { return k < data.size() ? uchar(data[k]) : 0; };
    const uchar b0 = byte(i);
    if (b0 < 0x80)
        return 1;
    const auto continuation = [](uchar b) { return (b & 0xC0) == 0x80; };
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return continuation(byte(i + 1)) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const uchar b1 = byte(i + 1);
        const bool ok = (b0 == 0xE0 ? b1 >= 0xA0 && b1 <= 0xBF : b0 == 0xED ? b1 >= 0x80 && b1 <= 0x9F : continuation(b1));
        return ok && continuation(byte(i + 2)) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const uchar b1 = byte(i + 1);
        const bool ok = (b0 == 0xF0 ? b1 >= 0x90 && b1 <= 0xBF : b0 == 0xF4 ? b1 >= 0x80 && b1 <= 0x8F : continuation(b1));
        return ok && continuation(byte(i + 2)) && continuation(byte(i + 3)) ? 4 : 0;
    }
    return 0;
}

bool declaresOtherEncoding(const QByteArray& data)
{
    if (!data.startsWith("<?xml"))
        return false;
    const QByteArray declaration = data.left(data.indexOf("?>")).toLower();
    const qsizetype at = declaration.indexOf("encoding");
    return at >= 0 && !declaration.mid(at).contains("utf-8") && !declaration.mid(at).contains("utf8");
}

// A UTF-8 document with a stray byte here and there: each byte that is not part of a
// well-formed sequence becomes kInvalidUtf8Mark, so only the items holding one are lost.
QByteArray markInvalidUtf8(const QByteArray& data)
{
    if (declaresOtherEncoding(data) || data.startsWith("\xFE\xFF") || data.startsWith("\xFF\xFE"))
        return data;
    qsizetype i = 0;
    while (i < data.size()) {
        const int n = utf8SequenceAt(data, i);
        if (n == 0)
            break;
        i += n;
    }
    if (i >= data.size())
        return data;
    const QByteArray mark = QString(QChar(kInvalidUtf8Mark)).toUtf8();
    QByteArray out = data.left(i);
    out.reserve(data.size() + 16);
    while (i < data.size()) {
        const int n = utf8SequenceAt(data, i);
        if (n == 0) {
            out += mark;
            ++i;
        } else {
            out.append(data.constData() + i, n);
            i += n;
        }
    }
    return out;
}

} // namespace

namespace {

XmlNode startedElement(const QXmlStreamReader& reader)
{
    XmlNode node;
    node.name = reader.qualifiedName().toString();
    for (const auto& a : reader.attributes())
        node.attributes.append({a.qualifiedName().toString(), a.value().toString()});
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
XmlNode readElement(QXmlStreamReader& reader, int nesting)
{
    XmlNode element = startedElement(reader);
    std::vector<XmlNode*> open{&element};   // path from `element` to the element being read
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            checkDepth(nesting + int(open.size()));
            auto& siblings = open.back()->children;
            siblings.push_back(startedElement(reader));
            open.push_back(&siblings.back());
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            if (open.empty())
                return element;
            break;
        case QXmlStreamReader::Characters: {
            XmlNode text;
            text.kind = XmlNode::Kind::text;
            text.text = reader.text().toString();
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
    QXmlStreamReader reader(markInvalidUtf8(data));
    std::optional<XmlNode> root;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (root)
            throw ReadError(QStringLiteral("XML has more than one root element"));
        root = readElement(reader, 0);
    }
    if (reader.hasError())
        throwMalformed(reader);
    if (!root)
        throw ReadError(QStringLiteral("XML document has no root element"));
    return std::move(*root);
}

void forEachChildOfFirstChild(const QByteArray& data, const std::function<void(const XmlNode&)>& visit)
{
    QXmlStreamReader reader(markInvalidUtf8(data));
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
                visit(readElement(reader, open));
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
    State(const QByteArray& data, QString parent) : reader(markInvalidUtf8(data)), parentName(std::move(parent)) {}

    QXmlStreamReader reader;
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
    QXmlStreamReader& reader = s.reader;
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
                visit(readElement(reader, s.open));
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

QByteArray withInvalidUtf8Marked(const QByteArray& data) { return markInvalidUtf8(data); }

} // namespace velorin
