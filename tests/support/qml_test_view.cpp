#include "support/qml_test_view.h"

#include "app/qml/qml_engine_setup.h"

#include <QQmlEngine>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VelorinPlugin)

namespace velorin::test {

namespace {

void collect(QQuickItem* item, const QString& name, bool visibleOnly, bool firstOnly, QList<QQuickItem*>& found)
{
    if (!item || (firstOnly && !found.isEmpty()))
        return;
    if (item->objectName() == name && (!visibleOnly || item->isVisible()))
        found.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, name, visibleOnly, firstOnly, found);
}

} // namespace

QmlTestView::QmlTestView(QSize size)
{
    prepareQmlEngine(*m_view.engine());
    m_view.setResizeMode(QQuickView::SizeRootObjectToView);
    m_view.resize(size);
}

QmlTestView::~QmlTestView()
{
    m_view.setSource(QUrl());
}

bool QmlTestView::load(const QString& qml, const QVariantMap& initialProperties)
{
    const QString text = QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Velorin\n") + qml;
    QQmlComponent component(m_view.engine());
    component.setData(text.toUtf8(), QUrl(QStringLiteral("qrc:/tests/view.qml")));
    if (component.isError()) {
        qWarning().noquote() << component.errorString();
        return false;
    }
    auto* item = qobject_cast<QQuickItem*>(component.createWithInitialProperties(initialProperties));
    if (!item) {
        qWarning().noquote() << "not an item:" << component.errorString();
        return false;
    }
    m_view.setContent(QUrl(), nullptr, item);
    item->setSize(m_view.size());
    m_view.show();
    m_view.requestActivate();
    return QTest::qWaitForWindowExposed(&m_view) && QTest::qWaitForWindowActive(&m_view);
}

QString QmlTestView::withAppLayers(const QString& pageQml, const QString& rootDeclarations)
{
    return QStringLiteral("Item {\n") + rootDeclarations + QLatin1Char('\n') + pageQml +
           QStringLiteral("\nPopupLayerHost { z: 10 }\nCardDialogHost { z: 11 }\nToastLayer { z: 12 }\n}\n");
}

QStringList QmlTestView::visibleTexts(QQuickItem* root)
{
    QStringList out;
    const QList<QQuickItem*> children = root->childItems();
    for (QQuickItem* child : children) {
        if (!child->isVisible())
            continue;
        const QVariant text = child->property("text");
        if (text.isValid() && !text.toString().isEmpty())
            out << text.toString();
        out << visibleTexts(child);
    }
    return out;
}

QQuickItem* QmlTestView::root() const
{
    return m_view.rootObject();
}

QQuickItem* QmlTestView::find(const QString& objectName, bool visibleOnly) const
{
    QList<QQuickItem*> found;
    collect(m_view.contentItem(), objectName, visibleOnly, true, found);
    return found.isEmpty() ? nullptr : found.first();
}

QList<QQuickItem*> QmlTestView::findAll(const QString& objectName, bool visibleOnly) const
{
    QList<QQuickItem*> found;
    collect(m_view.contentItem(), objectName, visibleOnly, false, found);
    return found;
}

QQuickItem* QmlTestView::get(const QString& objectName) const
{
    QQuickItem* item = find(objectName);
    if (!item)
        QTest::qFail(qPrintable(QStringLiteral("no item named ") + objectName), __FILE__, __LINE__);
    return item;
}

QRectF QmlTestView::sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

void QmlTestView::click(const QQuickItem* item)
{
    clickAt(sceneRect(item).center());
}

void QmlTestView::clickAt(QPointF windowPos)
{
    QTest::mouseClick(&m_view, Qt::LeftButton, Qt::NoModifier, windowPos.toPoint());
}

void QmlTestView::typeText(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(&m_view, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, &m_view, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void QmlTestView::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(&m_view, key, modifiers);
}

void QmlTestView::drag(QPointF from, QPointF to, int steps, int stepMs)
{
    QTest::mousePress(&m_view, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    for (int i = 1; i <= steps; ++i) {
        const QPointF at = from + (to - from) * (double(i) / steps);
        QTest::qWait(stepMs);
        QTest::mouseMove(&m_view, at.toPoint());
    }
    QTest::mouseRelease(&m_view, Qt::LeftButton, Qt::NoModifier, to.toPoint());
}

QImage QmlTestView::grab()
{
    return m_view.grabWindow();
}

bool QmlTestView::savePng(const QString& path)
{
    return grab().save(path, "PNG");
}

} // namespace velorin::test
