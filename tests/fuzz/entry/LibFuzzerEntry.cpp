// The libFuzzer entry of one target: TESSALINE_FUZZ_FUNCTION names its function in
// tests/fuzz/targets (one program per target, built by tests/fuzz/CMakeLists.txt).

#include "tests/fuzz/targets/FuzzTargets.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Some parsers use Qt's text codecs and settings, which want an application object.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tess::fuzz::TESSALINE_FUZZ_FUNCTION(data, size);
}
