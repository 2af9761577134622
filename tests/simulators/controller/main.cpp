// A simulated door controller on 127.0.0.1 for trying the workstation by hand. It accepts the
// login values given on the command line (none: any), stores the records written to it and
// answers reads from that store. Codes and keys are never printed.
#include "common/link/TControllerRecordHeader.h"
#include "tests/simulators/ControllerSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Sets up the simulator completely before it listens, so that the first connection already meets
// the chosen cipher, login values and script. After that all work happens in the event loop, and
// each received frame is printed as one line.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Simulated door controller on 127.0.0.1");
    parser.addHelpOption();
    const QCommandLineOption portOption("port", "TCP port (0: any free port).", "port", "1025");
    const QCommandLineOption keyOption("key", "Key text of the cipher (empty: the default).",
                                       "text");
    const QCommandLineOption plainOption("plain", "Frames and answers without cipher.");
    const QCommandLineOption distantOption("distant", "Remote-access code to accept.", "code");
    const QCommandLineOption userOption("user", "User code to accept.", "code");
    const QCommandLineOption referenceOption("reference", "Model to accept.", "text");
    const QCommandLineOption versionOption("version", "Version to accept.", "text");
    const QCommandLineOption numberOption("number", "Controller number to accept.", "n", "0");
    const QCommandLineOption busyOption("busy", "Answer BUSY to every login.");
    parser.addOptions({portOption, keyOption, plainOption, distantOption, userOption,
                       referenceOption, versionOption, numberOption, busyOption});
    // Ends the program by itself on --help or an unknown option.
    parser.process(app);

    tess::test::ControllerSimulator simulator;
    simulator.SetKeyText(parser.value(keyOption));
    simulator.SetPlain(parser.isSet(plainOption));
    tess::TControllerIdentity expected;
    // An option left out gives an empty text, which accepts any value in the login.
    expected.COD_DISTANT = parser.value(distantOption);
    expected.COD_UTIL = parser.value(userOption);
    expected.REFERENCE = parser.value(referenceOption);
    expected.VERSION_ = parser.value(versionOption);
    // Text that is not a number becomes 0, which accepts any controller number.
    simulator.Controller().SetExpectedLogin(expected, parser.value(numberOption).toInt());
    simulator.Controller().SetBusyWhileLoggedIn(true);
    // The count of -1 keeps the rule for the whole run. As a scripted answer it replaces the
    // login's effect too, so no session gets logged in and frames other than logins are answered
    // "ERROR".
    if (parser.isSet(busyOption))
        simulator.Controller().Script(tess::test::FrameMatch::Operation(tess::opLogin),
                                      tess::test::FrameAction::Busy(), -1);

    QTextStream out(stdout);
    // A port text that is not a number becomes 0 and so asks for any free port.
    if (!simulator.Listen(static_cast<quint16>(parser.value(portOption).toUInt()))) {
        QTextStream(stderr) << "Cannot listen on 127.0.0.1:" << parser.value(portOption) << "\n";
        return 1;
    }
    // The port is asked of the simulator, since with port 0 the option does not tell which one was
    // taken.
    out << "Listening on 127.0.0.1:" << simulator.Port()
        << (simulator.IsPlain() ? " (plain)" : " (enciphered)") << Qt::endl;

    QObject::connect(
        &simulator, &tess::test::ControllerSimulator::FrameReceived,
        [&out](int connection, const QByteArray& frame) {
            // An empty frame is shown as operation -1, and one under 6 bytes by its operation
            // alone. For longer ones the index is put together high byte first: 01 02 prints as
            // 258.
            const int operation = frame.isEmpty() ? -1 : static_cast<unsigned char>(frame[0]);
            out << "connection " << connection << ": operation " << operation;
            // The login frame carries codes: only its mode and number are shown.
            if (operation == tess::opLogin && frame.size() >= tess::TLoginFrame::Size)
                out << " mode " << static_cast<int>(frame[1]) << " controller "
                    << static_cast<int>(frame[tess::TLoginFrame::ControllerNumberOffset]);
            else if (frame.size() >= 6)
                out << " table " << static_cast<int>(frame[1]) << " index "
                    << ((static_cast<unsigned char>(frame[2]) << 8) |
                        static_cast<unsigned char>(frame[3]))
                    << " length " << frame.size();
            // Ends the line and flushes it, so that each frame shows up as it arrives, even when
            // the output goes to a file.
            out << Qt::endl;
        });
    return app.exec();
}
