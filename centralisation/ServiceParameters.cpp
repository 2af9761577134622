/*
 * Takes the data folder at run time; the other fields keep their initial values.
 */
#include "centralisation/ServiceParameters.h"

#include "common/platform/DataFolder.h"

namespace tess {

ServiceParameters ServiceParameters::Defaults() {
    ServiceParameters parameters;
    parameters.dataFolder = DataFolder();
    return parameters;
}

} // namespace tess
