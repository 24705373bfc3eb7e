/*
 * Draws each character from the operating system's random source, so there is no seed to set or
 * repeat.
 */
#include "server/auth/crypto_text.h"

#include <QRandomGenerator>

namespace velorin {

QString randomAlnum(int length)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The minus one leaves out the literal's closing null, so bounded yields indexes 0 to 61.
    static constexpr int kAlphabetSize = sizeof(kAlphabet) - 1;
    QString text;
    text.reserve(qMax(0, length));
    auto* random = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        text.append(QLatin1Char(kAlphabet[random->bounded(kAlphabetSize)]));
    return text;
}

} // namespace velorin
