#include "sign_in_steps.h"

#include "pages/server_setup/sign_in_page_controller.h"
#include "support/run_task.h"

namespace velorin::test {

SignInPageController* pageController(SetupPageFixture& f)
{
    QQuickItem* page = f.view.get(QStringLiteral("signInPage"));
    return page ? page->property("controller").value<SignInPageController*>() : nullptr;
}

bool openForm(SetupPageFixture& f, const QString& kind)
{
    f.click(QStringLiteral("kindEntry_") + kind);
    // until the form has slid in
    return waitUntil([&] {
        QQuickItem* button = f.view.find(QStringLiteral("reselectButton"));
        return pageController(f) && pageController(f)->page() == 1 && button
               && QmlTestView::sceneRect(button).right() <= f.view.view().width();
    });
}

void typeForm(SetupPageFixture& f, const QString& hostField, const QString& host, const QString& user,
              const QString& password)
{
    f.typeInto(hostField, host);
    f.typeInto(QStringLiteral("usernameFieldInput"), user);
    f.typeInto(QStringLiteral("passwordFieldInput"), password);
}

QString fillSubsonicFormWithoutScheme(SetupPageFixture& f, quint16 port, const QString& user, const QString& password)
{
    if (!openForm(f, QStringLiteral("Subsonic")))
        return {};
    const QString bare = QStringLiteral("127.0.0.1:%1").arg(port);
    typeForm(f, QStringLiteral("hostFieldInput"), bare, user, password);
    return bare;
}

bool waitForState(SetupPageFixture& f, const QString& state, int timeoutMs)
{
    return waitUntil([&] {
        QQuickItem* panel = f.view.find(QStringLiteral("loginResultPanel"));
        if (!panel || !pageController(f))
            return false;
        const qreal settledAt = state == QLatin1String("idle") ? panel->parentItem()->height() : 0;
        return pageController(f)->loginState() == state && qFuzzyCompare(panel->y() + 1, settledAt + 1);
    }, timeoutMs);
}

} // namespace velorin::test
