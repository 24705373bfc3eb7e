#pragma once

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

class QQuickWindow;

namespace velorin::test {

// What a window showed: of its visible items and open popups, the QML files they were declared
// in (relative to the module, "pages/x/Y.qml"), the QML types they are or derive from ("Y"),
// and their objectNames.
struct SeenInWindow {
    QSet<QString> files;
    QSet<QString> types;
    QSet<QString> names;

    void add(QQuickWindow* window);
    void write(const QString& path) const;
    void read(const QString& path);
};

// The dialogs, sheets, menus and panels the program's QML declares, read from the module
// itself: each file whose root is one (a popup, a menu, a dialog panel, a card dialog, or a
// file of those), and each one declared inside another file, by its objectName (a pattern
// where the name is built: `"hostLineMenu_" + index`).
struct DeclaredDialogs {
    QStringList files;
    struct Named {
        QString where;  // file:line
        QRegularExpression name;
    };
    QList<Named> named;
    QStringList unnamed;  // file:line of a declaration without an objectName

    static DeclaredDialogs fromModule();
    // What of these `seen` lacks, one line each; empty when it showed them all.
    QStringList missingFrom(const SeenInWindow& seen) const;
};

} // namespace velorin::test
