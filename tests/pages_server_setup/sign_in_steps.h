#pragma once

#include "setup_page_fixture.h"

#include <QString>

namespace velorin {
class SignInPageController;
}

namespace velorin::test {

// The steps of a sign-in through the sign-in page of the fixture's window.
SignInPageController* pageController(SetupPageFixture& f);
// Chooses the kind on the kind list and waits for the form.
bool openForm(SetupPageFixture& f, const QString& kind);
void typeForm(SetupPageFixture& f, const QString& hostField, const QString& host, const QString& user,
              const QString& password);
// The Subsonic form filled in with a loopback address of `port` without a scheme, which Login
// answers with the address choice; answers that address, or nothing when the form did not open.
QString fillSubsonicFormWithoutScheme(SetupPageFixture& f, quint16 port, const QString& user, const QString& password);
// Also waits for the result panel to finish sliding.
bool waitForState(SetupPageFixture& f, const QString& state, int timeoutMs = 15000);

} // namespace velorin::test
