#pragma once

#include <QString>

class QCommandLineParser;

namespace velorin::bench {

// The options of a scroll benchmark: --runs N (scrolls, 3 unless given) and --step PX (px scrolled
// a frame), read once the parser has processed the command line.
class ScrollOptions {
public:
    ScrollOptions(QCommandLineParser& parser, const QString& defaultStep);
    int runs() const;
    double step() const;

private:
    QCommandLineParser& m_parser;
};

} // namespace velorin::bench
