/*
 * Writes message texts to standard error and settles questions without waiting for anyone; each
 * text passes through WriteLine, as UTF-8 whatever the locale.
 */
#include "gateway/server/ConsoleMessageSink.h"

#include <QtGlobal>
#include <cstdio>

namespace tess {

namespace {
void WriteLine(const QString& text) {
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}
} // namespace

bool ConsoleMessageSink::DesktopAvailable() {
    // A variable that is set but empty counts as missing.
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void ConsoleMessageSink::Information(const QString& text) {
    WriteLine(text);
}

void ConsoleMessageSink::Error(const QString& text) {
    WriteLine(text);
}

void ConsoleMessageSink::Warning(const QString& text) {
    WriteLine(text);
}

// The text is written although nobody can reply, so the output shows what the default answered.
MessageAnswer ConsoleMessageSink::Question(const QString& text, MessageButtons buttons) {
    WriteLine(text);
    return DefaultAnswer(buttons);
}

} // namespace tess
