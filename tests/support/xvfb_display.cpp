/*
 * Runs an Xvfb process, learns from its standard output which display it took, and prepares
 * environments for programs that shall appear there. start() has to succeed before
 * programEnvironment() is of use, since that copies the display name start() stored. The
 * destructor ends the process.
 */
#include "support/xvfb_display.h"

namespace velorin::test {

XvfbDisplay::~XvfbDisplay()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    // Asks politely first and kills after five seconds; the last wait lets the process end before
    // QProcess is destroyed.
    m_server.terminate();
    if (!m_server.waitForFinished(5000))
        m_server.kill();
    m_server.waitForFinished(5000);
}

QString XvfbDisplay::start()
{
    m_server.setProgram(QStringLiteral("Xvfb"));
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1280x800x24")});
    m_server.start();
    if (!m_server.waitForStarted(5000))
        return QStringLiteral("Xvfb did not start: ") + m_server.errorString();
    // It writes the display number it chose, then a newline.
    QByteArray out;
    // Output may come in pieces, so it is gathered until the newline, for about ten seconds at
    // most (100 waits of 100 ms).
    for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
        m_server.waitForReadyRead(100);
        out += m_server.readAllStandardOutput();
    }
    if (!out.contains('\n'))
        return QStringLiteral("Xvfb gave no display");
    // For example, "99\n" becomes ":99".
    m_display = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    return {};
}

QProcessEnvironment XvfbDisplay::programEnvironment(QProcessEnvironment env) const
{
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    // libxkbcommon-x11 hands strndup buffers without a terminator, which strict string checks flag
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=1"));
    return env;
}

} // namespace velorin::test
