#pragma once

#include <QString>
#include <QTimer>

#include <functional>

class QFileDialog;

namespace velorin::test {

// Answers the next file dialog the program opens, as a user at the desktop does: `answer` reads
// what the dialog proposes and gives the file to pick, or an empty text to cancel. The dialog is
// looked for every 50 ms while this lives.
class FileDialogAnswer {
public:
    using Answer = std::function<QString(QFileDialog& dialog)>;
    explicit FileDialogAnswer(Answer answer);

    bool answered() const { return m_answered; }

private:
    void look();

    Answer m_answer;
    QTimer m_timer;
    bool m_answered = false;
};

} // namespace velorin::test
