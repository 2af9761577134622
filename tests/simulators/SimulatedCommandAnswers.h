#pragma once

#include <QByteArray>
#include <QList>
#include <map>

namespace tess::test {

class SimulatedController;

// What a simulated controller answers to the command frames (queries 0x07, commands 0x08, and
// the status check carried inside a login), kept per object class:
// - a query is answered 0x07, the frame's bytes 1 to 5, then the class's states (any length,
//   none by default);
// - a command is answered "ACK";
// - a whole answer set for a class replaces both: "ERROR", a refusal, bytes of any length.
// Install it on a SimulatedController; it must outlive the controller's use of it.
class SimulatedCommandAnswers {
public:
    // The object class of the status check, which arrives inside the login frame.
    static constexpr int StatusCheckClass = 0x15;

    void SetStates(int objectClass, const QByteArray& states) { states_[objectClass] = states; }
    // States for the queries of a class whose parameter 1 (byte 2) is `parameter`, before the
    // class's own (the diagnostic's three queries share one class).
    void SetStates(int objectClass, int parameter, const QByteArray& states) {
        parameterStates_[{objectClass, parameter}] = states;
    }
    void SetAnswer(int objectClass, const QByteArray& answer) { answers_[objectClass] = answer; }
    // A command of the class not carried out: any answer but "ACK".
    void Refuse(int objectClass, const QByteArray& text = "NACK") { SetAnswer(objectClass, text); }
    void Fail(int objectClass) { SetAnswer(objectClass, "ERROR"); }
    // Back to the defaults.
    void Clear();

    void Install(SimulatedController& controller);
    // The answer to one frame as it arrived (padding included; a login carrying a command).
    QByteArray Answer(const QByteArray& frame);

    // The frames answered, in order: the first 6 bytes of each query or command; 07 15 00 00
    // 00 00 for a status check that came inside a login.
    const QList<QByteArray>& Heads() const { return heads_; }
    // The same frames whole, as they arrived (the link's padding included).
    const QList<QByteArray>& Frames() const { return frames_; }

private:
    std::map<int, QByteArray> states_;
    std::map<std::pair<int, int>, QByteArray> parameterStates_;
    std::map<int, QByteArray> answers_;
    QList<QByteArray> heads_;
    QList<QByteArray> frames_;
};

} // namespace tess::test
