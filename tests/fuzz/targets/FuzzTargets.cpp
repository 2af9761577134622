/*
 * Lists the targets the corpus replay test runs; an entry without stored inputs fails there, as
 * does a corpus folder without an entry.
 */
#include "tests/fuzz/targets/FuzzTargets.h"

namespace tess::fuzz {

const std::vector<FuzzTarget>& AllTargets() {
    // Static because callers get a reference. Names become GoogleTest parameter names too: unique,
    // with only letters, digits and underscores.
    static const std::vector<FuzzTarget> targets = {
        {"controller_answer", ControllerAnswer},
        {"hid_answer", HidAnswer},
        {"command_answer", CommandAnswer},
        {"record_answer", RecordAnswer},
        {"controller_event_frame", ControllerEventFrame},
        {"event_decoder", EventDecoder},
        {"gateway_event_records", GatewayEventRecords},
        {"discovery_answer", DiscoveryAnswer},
        {"import_file", ImportFile},
        {"ini_file", IniFile},
        {"local_command_port", LocalCommandPort},
        {"gateway_command_frame", GatewayCommandFrame},
    };
    return targets;
}

} // namespace tess::fuzz
