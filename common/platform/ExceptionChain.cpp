/*
 * Wraps the exception being handled in a new one that names a method, and later walks that nesting
 * to collect the messages.
 */
#include "common/platform/ExceptionChain.h"

namespace tess {

void RethrowNested(const QString& method) {
    std::throw_with_nested(TessalineError(method));
}

namespace {

QString MessageOf(const std::exception& e) {
    if (const auto* own = dynamic_cast<const TessalineError*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

} // namespace

QStringList ExceptionChain(const std::exception& e) {
    QStringList messages{MessageOf(e)};
    try {
        // Returns quietly when nothing is nested, which ends the recursion. A nested object that
        // is not a std::exception ends it too, adding no message.
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        messages << ExceptionChain(inner);
    } catch (...) {
    }
    return messages;
}

QStringList ExceptionChain(std::exception_ptr e) {
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const std::exception& caught) {
        return ExceptionChain(caught);
    } catch (...) {
    }
    return {};
}

} // namespace tess
