#pragma once

#include "common/net/RefusalCountLog.h"

#include <QString>
#include <functional>

class QHostAddress;

namespace tess {

// The log of the command frames a supervision client sent and the gateway refused: the
// suite's refusal count log (`RefusalCountLog`: one line per peer at most once a period) under
// the title "Trames supervision refusées", with the reasons of a refused frame.
class RefusedFrameLog {
public:
    static constexpr int DefaultPeriodMs = RefusalCountLog::DefaultPeriodMs;

    enum class Reason { WrongKey, KeyUnreadable, BadLength, CommandRunning };
    static QString ReasonText(Reason reason);

    explicit RefusedFrameLog(std::function<void(const QString&)> write,
                             int periodMs = DefaultPeriodMs);

    void Refuse(const QHostAddress& peer, Reason reason);
    // Writes every count not written yet.
    void Flush() { log_.Flush(); }

private:
    RefusalCountLog log_;
};

} // namespace tess
