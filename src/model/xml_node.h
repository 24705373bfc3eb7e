#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QAnyStringView>
#include <QString>

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace velorin {

// A parsed XML element or text node; the readers walk reply documents through it.
struct XmlNode {
    enum class Kind { element, text };

    Kind kind = Kind::element;
    QString name;                                  // element name (qualified name as written)
    QList<QPair<QString, QString>> attributes;     // in document order
    QString text;                                  // text nodes only
    std::vector<XmlNode> children;                 // in document order

    bool isElement() const { return kind == Kind::element; }
    // The attribute's value; absent when the element has none.
    std::optional<QString> attribute(QAnyStringView attributeName) const;
    // All text inside the element, concatenated.
    QString textContent() const;
    // The first child element of that name, or null.
    const XmlNode* firstChild(QAnyStringView elementName) const;
};

// Deepest element nesting a document may have before it is refused.
constexpr int kMaxXmlDepth = 256;
// Most elements and texts of one tree the readers below build (the whole document, or one item of
// a streamed list): a page of a server's list holds a few thousand, and a tree of this many takes
// tens of megabytes.
constexpr qint64 kMaxXmlNodes = 500000;

// Parses a whole document and returns its root element. Throws ReadError on malformed
// documents, nesting deeper than kMaxXmlDepth or more than kMaxXmlNodes nodes. A value (an
// attribute or a text) longer than kMaxReplyValueChars is cut to that length. In a UTF-8 document, a byte that is not
// UTF-8 becomes kInvalidUtf8Mark (see unreadable_items.h) instead of failing the whole reply.
XmlNode parseXmlDocument(const QByteArray& data);

// Reads the document as a stream and hands each child element of the root's first child element
// to `visit`, built as a small tree of its own, in document order: no tree of the whole document
// is kept. Throws ReadError as parseXmlDocument does, also after some children were visited.
void forEachChildOfFirstChild(const QByteArray& data, const std::function<void(const XmlNode&)>& visit);

// Reads a document as a stream, a batch at a time: each next() hands up to `count` grandchildren
// of the root's first child element, those under its children of local name `parentName`
// (getArtists' artists under their index letters), to `visit`, built as small trees of their
// own. Between batches the reading rests, so a long list is stored a page at a time and never
// stands whole in memory. Used by one thread at a time.
class XmlGrandchildStream {
public:
    XmlGrandchildStream(const QByteArray& data, QString parentName);
    ~XmlGrandchildStream();
    XmlGrandchildStream(XmlGrandchildStream&&) noexcept;
    XmlGrandchildStream& operator=(XmlGrandchildStream&&) noexcept;

    // False once the document is read to its end. Throws ReadError as parseXmlDocument does,
    // also after some batches were handed out.
    bool next(int count, const std::function<void(const XmlNode&)>& visit);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The child nodes of `node` that are elements, in document order, evaluated lazily.
class XmlChildElements {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = XmlNode;
        using difference_type = std::ptrdiff_t;
        using pointer = const XmlNode*;
        using reference = const XmlNode&;

        iterator() = default;
        iterator(const std::vector<XmlNode>* nodes, std::size_t index) : m_nodes(nodes), m_index(index) { skip(); }
        reference operator*() const { return (*m_nodes)[m_index]; }
        pointer operator->() const { return &(*m_nodes)[m_index]; }
        iterator& operator++()
        {
            ++m_index;
            skip();
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& other) const { return m_index == other.m_index; }

    private:
        void skip()
        {
            while (m_nodes && m_index < m_nodes->size() && !(*m_nodes)[m_index].isElement())
                ++m_index;
        }
        const std::vector<XmlNode>* m_nodes = nullptr;
        std::size_t m_index = 0;
    };

    explicit XmlChildElements(const XmlNode& node) : m_node(&node) {}
    iterator begin() const { return iterator(&m_node->children, 0); }
    iterator end() const { return iterator(&m_node->children, m_node->children.size()); }
    bool empty() const { return begin() == end(); }

private:
    const XmlNode* m_node;
};

inline XmlChildElements childElements(const XmlNode& node) { return XmlChildElements(node); }

} // namespace velorin
