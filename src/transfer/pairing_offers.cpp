/*
 * Limits how often pairing prompts appear, judging by the times of recent ones. Five within the
 * last minute block another even if answered; an unanswered prompt at 0 s blocks the next until 20
 * s.
 */
#include "transfer/pairing_offers.h"

namespace velorin {

bool PairingOffers::mayOffer() const
{
    const std::chrono::milliseconds now = m_clock.now();
    while (!m_recent.empty() && now - m_recent.front() >= std::chrono::minutes(1))
        m_recent.pop_front();
    if (int(m_recent.size()) >= kMaxPerMinute)
        return false;
    return m_lastAnswered || m_recent.empty() || now - m_recent.back() >= kPause;
}

void PairingOffers::offered()
{
    m_recent.push_back(m_clock.now());
    m_lastAnswered = false;
}

void PairingOffers::answered() { m_lastAnswered = true; }

} // namespace velorin
