/*
 * Starts the fake before the fixture that connects to it: `fake` is declared first, so baseUrl()
 * is valid here, and it is destroyed last.
 */
#include "support/current_subsonic_fake.h"

#include "server/subsonic/subsonic_service.h"

namespace velorin::test {

CurrentSubsonicFake::CurrentSubsonicFake()
    : fake(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("Velorin"))
    , current([](ServerConfig& config, HttpClient* http) { return std::make_shared<SubsonicService>(config, http); },
              CurrentServerFixture::Server{fake.baseUrl(), QStringLiteral("pw")})
{
}

} // namespace velorin::test
