/*
 * Compiles QML text given by a test and shows it in a real QQuickView, whose window the
 * WindowDriver base then works on. The constructor prepares the engine, load builds the root item
 * and waits for the window, and withAppLayers composes text for load.
 */
#include "support/qml_test_view.h"

#include "app/qml/qml_engine_setup.h"
#include "app/qml/qml_module_import.h"

#include <QQmlEngine>
#include <QTest>

VELORIN_IMPORT_QML_MODULE()

namespace velorin::test {

// The base is constructed before m_view, so at that moment it receives only the address of a view
// that does not exist yet.
QmlTestView::QmlTestView(QSize size) : WindowDriver(&m_view)
{
    prepareQmlEngine(*m_view.engine());
    m_view.setResizeMode(QQuickView::SizeRootObjectToView);
    m_view.resize(size);
}

QmlTestView::~QmlTestView()
{
    // Drops the root item while the view and its engine are still whole.
    m_view.setSource(QUrl());
}

bool QmlTestView::load(const QString& qml, const QVariantMap& initialProperties)
{
    const QString text = QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Velorin\n") + qml;
    QQmlComponent component(m_view.engine());
    // Errors carry this URL, whose "qrc:/" is one of the marks QmlProblems looks for.
    component.setData(text.toUtf8(), QUrl(QStringLiteral("qrc:/tests/view.qml")));
    if (component.isError()) {
        qWarning().noquote() << component.errorString();
        return false;
    }
    auto* item = qobject_cast<QQuickItem*>(component.createWithInitialProperties(initialProperties));
    // Null both when creation failed and when the root object is not a QQuickItem.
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

QQuickItem* QmlTestView::root() const
{
    return m_view.rootObject();
}

} // namespace velorin::test
