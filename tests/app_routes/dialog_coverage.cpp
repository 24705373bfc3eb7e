/*
 * Compares the dialogs that the module's QML source declares with what windows showed. One side
 * walks a live window and collects file paths, type names and object names into sets, which can be
 * written to a text file and read back, so the results of several runs add up. The other side
 * scans the .qml resources line by line with regular expressions, works out which types are popups
 * or panels, and notes where they are declared. missingFrom then matches the two by relative path,
 * type name and objectName pattern, so both sides must keep spelling these alike.
 */
#include "dialog_coverage.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

namespace velorin::test {

namespace {

// The same folder as a resource path and as a URL. Cutting either prefix leaves the same relative
// path, such as "pages/x/Y.qml", which is what lets the files found on disk be looked up among
// those seen.
const QString kModuleFolder = QStringLiteral(":/qt/qml/Velorin/");
const QString kModuleUrl = QStringLiteral("qrc:/qt/qml/Velorin/");

// The module file an object was declared in; empty outside the module.
QString fileOf(const QObject* object)
{
    const QQmlContext* context = qmlContext(object);
    const QString url = context ? context->baseUrl().toString() : QString();
    return url.startsWith(kModuleUrl) ? url.mid(kModuleUrl.size()) : QString();
}

// QQuickPopup is a private Qt class, hence the match by class name. A popup is a plain QObject and
// not an item, and "opened" stays false while its enter or exit transition runs.
bool isOpenPopup(const QObject* object)
{
    return !object->isQuickItemType() && object->inherits("QQuickPopup") && object->property("opened").toBool();
}

// A declaration's opening: "Type {", or "property: Type {".
const QRegularExpression opening(QStringLiteral("^\\s+(?:[\\w.]+\\s*:\\s*)?([A-Z]\\w*)\\s*\\{"));

// The objectName expression of the object declared at `line`, as written; empty when it names
// none among its first properties.
QString objectNameAfter(const QStringList& lines, int line)
{
    static const QRegularExpression objectName(QStringLiteral("^\\s*objectName:\\s*(.+?)\\s*$"));
    // Looks at the seven lines after the declaration at most, and gives up at the first nested
    // object, whose objectName would otherwise be taken for this one's.
    for (int j = line + 1; j < std::min<int>(line + 8, lines.size()); ++j) {
        if (opening.match(lines[j]).hasMatch())
            return {};
        if (const auto named = objectName.match(lines[j]); named.hasMatch())
            return named.captured(1);
    }
    return {};
}

// The pattern of an objectName expression: its quoted parts as they stand, anything between.
QRegularExpression namePattern(const QString& expression)
{
    // `"hostLineMenu_" + index` gives `hostLineMenu_.+`: the quoted part is escaped, the rest
    // becomes a wildcard. Neighbouring unquoted parts share one wildcard, and the anchoring makes
    // the pattern cover the whole name.
    QString pattern;
    for (const QString& part : expression.split(u'+')) {
        const QString text = part.trimmed();
        if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
            pattern += QRegularExpression::escape(text.mid(1, text.size() - 2));
        else if (!pattern.endsWith(QLatin1String(".+")))
            pattern += QStringLiteral(".+");
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

} // namespace

void SeenInWindow::add(QQuickWindow* window)
{
    auto note = [this](const QObject* object) {
        if (const QString file = fileOf(object); !file.isEmpty())
            files.insert(file);
        // a file's own root is declared where it is used: its type tells what it is
        for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
            const QString name = QString::fromLatin1(meta->className());
            // QML names the class of a file's type like "Y_QMLTYPE_12", which is cut to "Y". Going
            // up the superclasses also records the types it derives from, so showing a derived
            // dialog counts for its base file too.
            if (const qsizetype at = name.indexOf(QLatin1String("_QMLTYPE_")); at > 0)
                types.insert(name.left(at));
        }
        if (!object->objectName().isEmpty())
            names.insert(object->objectName());
    };
    for (QObject* child : window->findChildren<QObject*>())
        if (isOpenPopup(child))
            note(child);
    // Walks the visual tree with an explicit stack. A hidden item ends its branch, since
    // isVisible() is also false for the children of a hidden parent. A popup met both here and
    // above is harmless, as the results are sets.
    QList<QQuickItem*> items{window->contentItem()};
    while (!items.isEmpty()) {
        QQuickItem* item = items.takeLast();
        if (!item->isVisible())
            continue;
        note(item);
        // a popup inside a view's delegate belongs to no object but its item
        for (const QObject* child : item->children())
            if (isOpenPopup(child))
                note(child);
        items << item->childItems();
    }
}

void SeenInWindow::write(const QString& path) const
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (const QString& file : files)
        out.write("file " + file.toUtf8() + '\n');
    for (const QString& type : types)
        out.write("type " + type.toUtf8() + '\n');
    for (const QString& name : names)
        out.write("name " + name.toUtf8() + '\n');
}

// Adds to what the sets already hold, so calling it for several files merges them. A file that
// cannot be opened adds nothing. The three prefixes are all five characters long, hence mid(5),
// and the empty piece after the last newline matches none of them.
void SeenInWindow::read(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : in.readAll().split('\n')) {
        if (line.startsWith("file "))
            files.insert(QString::fromUtf8(line.mid(5)));
        else if (line.startsWith("type "))
            types.insert(QString::fromUtf8(line.mid(5)));
        else if (line.startsWith("name "))
            names.insert(QString::fromUtf8(line.mid(5)));
    }
}

DeclaredDialogs DeclaredDialogs::fromModule()
{
    // each file of the module, by its type name: its path and its lines
    struct File {
        QString path;
        QStringList lines;
        QString root;
        QString rootName;  // the objectName the file gives its root, as written
    };
    QHash<QString, File> types;
    static const QRegularExpression rootLine(QStringLiteral("^([A-Z]\\w*)\\s*\\{"));
    QDirIterator it(kModuleFolder, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile source(it.next());
        if (!source.open(QIODevice::ReadOnly))
            continue;
        File file{it.filePath().mid(kModuleFolder.size()), QString::fromUtf8(source.readAll()).split(u'\n'), {}, {}};
        // The root is the first line that opens a type at column 0; the scan stops there.
        for (int i = 0; i < file.lines.size(); ++i)
            if (const auto match = rootLine.match(file.lines[i]); match.hasMatch()) {
                file.root = match.captured(1);
                file.rootName = objectNameAfter(file.lines, i);
                break;
            }
        types.insert(QFileInfo(file.path).completeBaseName(), file);
    }
    // the Qt Quick popups, and the panels of the program's two popup layers
    QSet<QString> kinds{QStringLiteral("Popup"), QStringLiteral("Menu"), QStringLiteral("Dialog"), QStringLiteral("Drawer"),
                        QStringLiteral("DialogPanel"), QStringLiteral("CardDialog")};
    // Repeats until a pass adds nothing, because the hash has no useful order: if B.qml is rooted
    // in A and A.qml in CardDialog, B may be visited before A is known and is then picked up by
    // the next pass.
    for (bool grew = true; grew;) {
        grew = false;
        for (auto at = types.cbegin(); at != types.cend(); ++at)
            if (!kinds.contains(at.key()) && kinds.contains(at->root)) {
                kinds.insert(at.key());
                grew = true;
            }
    }
    DeclaredDialogs declared;
    for (auto at = types.cbegin(); at != types.cend(); ++at) {
        if (kinds.contains(at.key()))
            declared.files << at->path;
        for (int i = 0; i < at->lines.size(); ++i) {
            const auto match = opening.match(at->lines[i]);
            // `opening` demands leading whitespace, so a file's root at column 0 is not listed
            // here; it is covered by `files` above.
            if (!match.hasMatch() || !kinds.contains(match.captured(1)))
                continue;
            const QString where = QStringLiteral("%1:%2").arg(at->path).arg(i + 1);
            QString name = objectNameAfter(at->lines, i);
            // one that names itself in its own file
            if (name.isEmpty())
                name = types.value(match.captured(1)).rootName;
            if (name.isEmpty())
                declared.unnamed << where;
            else
                declared.named.append({where, namePattern(name)});
        }
    }
    declared.files.sort();
    return declared;
}

QStringList DeclaredDialogs::missingFrom(const SeenInWindow& seen) const
{
    QStringList missing;
    // A file counts as shown when an object declared in it was seen, or an object of its type or
    // of one derived from it.
    for (const QString& file : files)
        if (!seen.files.contains(file) && !seen.types.contains(QFileInfo(file).completeBaseName()))
            missing << QStringLiteral("%1: never shown").arg(file);
    for (const Named& declaration : named) {
        bool shown = false;
        for (const QString& name : seen.names)
            shown = shown || declaration.name.match(name).hasMatch();
        if (!shown)
            missing << QStringLiteral("%1: \"%2\" never shown").arg(declaration.where, declaration.name.pattern());
    }
    // These are reported whatever was seen, so the result can be empty only when no declaration
    // lacks a name.
    for (const QString& where : unnamed)
        missing << QStringLiteral("%1: a dialog without an objectName (the pass cannot tell it shows)").arg(where);
    return missing;
}

} // namespace velorin::test
