/*
 * Packs the three parts into four bits each and back: filter 2, rights item 1, type 3 give 0x213,
 * or 531.
 */
#include "workstation/operators/OperatorGroup.h"

namespace tess {

qint32 OperatorGroup::Pack() const {
    return ((FilterModelItem & 0xF) << 8) | ((RightsModelItem & 0xF) << 4) | (RightsType & 0xF);
}

OperatorGroup OperatorGroup::Unpack(qint32 value) {
    OperatorGroup group;
    group.RightsType = value & 0xF;
    group.RightsModelItem = (value & 0xF0) >> 4;
    group.FilterModelItem = (value & 0xF00) >> 8;
    return group;
}

} // namespace tess
