#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

namespace velorin::test {

// Holds the answers of fake data operations while `holding`, until `open`: a test sees the
// state while loads are out, and lets them all answer at once.
class AnswerGate : public QObject {
    Q_OBJECT
public:
    bool holding = false;
    void open();
    // Resumes at once while not holding.
    QCoro::Task<> pass();

signals:
    void opened();
};

} // namespace velorin::test
