#pragma once

#include <QString>

#include <functional>

namespace velorin {

// Developer diagnostics that go to the console only, never to the log files.
// Every line is masked first, so no credential reaches the console.
void consoleTrace(const QString& line);

// Receives every console line while it lives (tests).
class ConsoleTraceTap {
public:
    explicit ConsoleTraceTap(std::function<void(const QString&)> sink);
    ~ConsoleTraceTap();
    ConsoleTraceTap(const ConsoleTraceTap&) = delete;
    ConsoleTraceTap& operator=(const ConsoleTraceTap&) = delete;

private:
    std::function<void(const QString&)> m_previous;
};

} // namespace velorin
