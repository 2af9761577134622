#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <stdexcept>

namespace tess {

// An error of the programs, carrying its message as text.
class TessalineError : public std::runtime_error {
public:
    explicit TessalineError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// Called inside a catch block: throws a new error whose message names the method
// ("Session::OpenSite") with the exception being handled nested inside it.
[[noreturn]] void RethrowNested(const QString& method);

// The messages of an exception and of every exception nested inside it, outermost first.
QStringList ExceptionChain(const std::exception& e);
QStringList ExceptionChain(std::exception_ptr e);

} // namespace tess
