#pragma once

#include <QByteArray>
#include <QIODevice>

namespace velorin {

// Hands an XML document (UTF-8, or another encoding that keeps ASCII as it is) to a reader a
// block at a time, with every attribute value, every text between markup and every comment,
// CDATA section or processing instruction cut past `maxValueBytes` (at the end of a character,
// never inside a reference): the reader never holds a longer token than that. A tag longer than
// `maxTagBytes` ends the document there, so the reader finds it malformed. A document in UTF-16
// passes as it is. The values an honest server sends are far shorter: they pass untouched.
class XmlValueCutter : public QIODevice {
public:
    // `document` must outlive the device.
    XmlValueCutter(const QByteArray& document, qsizetype maxValueBytes, qsizetype maxTagBytes);

    // How many values were cut so far.
    qint64 cutValues() const { return m_cutValues; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum class State { text, tag, quoted, comment, cdata, instruction };

    // How many bytes from m_at on (before `end`) go out as they are, counted into the bounds:
    // plain text, a plain part of a value or of a tag, within its bound.
    qsizetype plainRun(qsizetype end);
    // One byte of the document, into m_out (none, or a reference held back until it ends).
    void take(char byte);
    // A byte of a value: kept while the value is within the bound, else dropped.
    void valueByte(char byte);
    void startValue();
    // Ends a reference held back: kept whole when it fits, else dropped whole.
    void endReference();
    // The markup that `<` at m_at - 1 opens.
    State markupAt(qsizetype at) const;

    const QByteArray& m_document;
    qsizetype m_maxValueBytes;
    qsizetype m_maxTagBytes;
    bool m_passThrough = false;
    qsizetype m_at = 0;
    bool m_ended = false;
    State m_state = State::text;
    char m_quote = 0;
    // The closing sequence of the comment, CDATA section or instruction being read.
    QByteArray m_closing;
    // The last bytes read there, to find the closing sequence.
    QByteArray m_recent;
    qsizetype m_valueBytes = 0;
    qsizetype m_tagBytes = 0;
    bool m_dropping = false;
    QByteArray m_reference;
    qint64 m_cutValues = 0;
    // Output not yet handed to the reader.
    QByteArray m_out;
    qsizetype m_outAt = 0;
};

} // namespace velorin
