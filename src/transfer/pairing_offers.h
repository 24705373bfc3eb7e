#pragma once

#include "base/steady_clock.h"

#include <chrono>
#include <deque>

namespace velorin {

// When the receiving user may be asked about a pairing. Each prompt reveals the digits of one
// more pairing, so whoever sits between two devices and tries to make both screens show the
// same digits gets one guess per prompt. Prompts therefore come one at a time: a new one once
// the person has answered the last, or a pause after one that went unanswered, and a few a
// minute at most. (A prompt the person asks for is their own pace: it is counted, not held.)
class PairingOffers {
public:
    static constexpr std::chrono::seconds kPause{20};
    static constexpr int kMaxPerMinute = 5;

    explicit PairingOffers(const SteadyClock& clock) : m_clock(clock) {}

    // Whether a new prompt may be shown now.
    bool mayOffer() const;
    // A prompt was shown; the person answered it; it ended without an answer.
    void offered();
    void answered();

private:
    const SteadyClock& m_clock;
    // When the prompts of the last minute were shown.
    mutable std::deque<std::chrono::milliseconds> m_recent;
    bool m_lastAnswered = true;
};

} // namespace velorin
