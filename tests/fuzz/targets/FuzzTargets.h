#pragma once

// The fuzzing targets: one function a parser of outside input, each feeding the bytes it is
// given to the plain code the programs run on what they receive (controller answers and events,
// command-port and gateway data, discovery answers, import files, settings files). Each returns
// 0; a fault shows as a crash or a sanitizer report. libFuzzer runs one of them per program
// (tests/fuzz/entry), and the corpus replay test runs all of them on the stored inputs.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace tess::fuzz {

using FuzzFunction = int (*)(const std::uint8_t* data, std::size_t size);

struct FuzzTarget {
    const char* name; // also the folder of its inputs under tests/fuzz/corpus
    FuzzFunction run;
};

int ControllerAnswer(const std::uint8_t* data, std::size_t size);
int HidAnswer(const std::uint8_t* data, std::size_t size);
int CommandAnswer(const std::uint8_t* data, std::size_t size);
int RecordAnswer(const std::uint8_t* data, std::size_t size);
int ControllerEventFrame(const std::uint8_t* data, std::size_t size);
int EventDecoder(const std::uint8_t* data, std::size_t size);
int GatewayEventRecords(const std::uint8_t* data, std::size_t size);
int DiscoveryAnswer(const std::uint8_t* data, std::size_t size);
int ImportFile(const std::uint8_t* data, std::size_t size);
int IniFile(const std::uint8_t* data, std::size_t size);
int LocalCommandPort(const std::uint8_t* data, std::size_t size);
int GatewayCommandFrame(const std::uint8_t* data, std::size_t size);

const std::vector<FuzzTarget>& AllTargets();

// Test names and failure messages show a target by its name.
inline void PrintTo(const FuzzTarget& target, std::ostream* out) {
    *out << target.name;
}

} // namespace tess::fuzz
