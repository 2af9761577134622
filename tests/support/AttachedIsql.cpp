/*
 * Drives an `isql-fb` child process through its standard input and output. `Attach` starts it and
 * waits for a query's answer, the process then idles with its attachment, and `Quit`, also called
 * by the destructor, ends it.
 */
#include "tests/support/AttachedIsql.h"

namespace tess::test {

AttachedIsql::~AttachedIsql() {
    Quit();
}

bool AttachedIsql::Attach(const QString& database, const QString& user, const QString& password,
                          const QProcessEnvironment& extra) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Variables in `extra` replace inherited ones of the same name.
    environment.insert(extra);
    process_.setProcessEnvironment(environment);
    process_.setProgram(QStringLiteral("isql-fb"));
    process_.setArguments({QStringLiteral("-q")});
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start();
    if (!process_.waitForStarted(10000))
        return false;
    process_.write(QStringLiteral("connect '%1' user '%2' password '%3';\n"
                                  "select 'attached' from rdb$database;\n")
                       .arg(database, user, password)
                       .toUtf8());
    // The answer may come in pieces, such as "\natt" then "ached", so it is gathered before the
    // search. The newline asks for the word at the start of a line, which a quoted 'attached'
    // inside a message does not match. The 10 s apply to each wait, not to the whole loop.
    QByteArray said;
    while (!said.contains("\nattached") && process_.waitForReadyRead(10000))
        said += process_.readAll();
    return said.contains("\nattached");
}

bool AttachedIsql::Quit() {
    // Covers a process never started or already ended, so a second `Quit` does nothing.
    if (process_.state() == QProcess::NotRunning)
        return true;
    process_.write("quit;\n");
    process_.closeWriteChannel();
    if (process_.waitForFinished(10000))
        return true;
    process_.kill();
    process_.waitForFinished(10000);
    return false;
}

} // namespace tess::test
