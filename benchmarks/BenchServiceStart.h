#pragma once

// The steps every service benchmark takes before it measures: the site prepared, the service
// started with its controller port open. A step that fails marks the benchmark skipped with
// its reason.

#include "benchmarks/BenchServiceSite.h"
#include "centralisation/TService_Tessaline.h"

#include <benchmark/benchmark.h>

namespace tess::bench {

inline bool PrepareOrSkip(ServiceSite& site, benchmark::State& state) {
    QString error;
    if (site.Prepare(error))
        return true;
    state.SkipWithError(("the site could not be prepared: " + error).toStdString().c_str());
    return false;
}

// Starts the service and waits until its start sequence went through and its controller port
// listens.
inline bool StartOrSkip(tess::TService_Tessaline& service, benchmark::State& state) {
    bool running = false;
    QObject::connect(&service, &tess::TService_Tessaline::StartSequenceEnded, &service,
                     [&running](bool ok) { running = ok; });
    service.ServiceStart();
    if (WaitFor([&] { return running && service.ControllerServer().IsOpen(); }, 30000))
        return true;
    state.SkipWithError("the service did not start");
    return false;
}

} // namespace tess::bench
