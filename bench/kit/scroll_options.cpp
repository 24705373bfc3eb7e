#include "kit/scroll_options.h"

#include <QCommandLineParser>

namespace velorin::bench {

ScrollOptions::ScrollOptions(QCommandLineParser& parser, const QString& defaultStep) : m_parser(parser)
{
    parser.addOption({QStringLiteral("runs"), QStringLiteral("scrolls"), QStringLiteral("N"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("step"), QStringLiteral("px scrolled a frame"), QStringLiteral("PX"), defaultStep});
}

int ScrollOptions::runs() const { return m_parser.value(QStringLiteral("runs")).toInt(); }

double ScrollOptions::step() const { return m_parser.value(QStringLiteral("step")).toDouble(); }

} // namespace velorin::bench
