/*
 * Places the dynamic DNS columns as four texts of 33 bytes each, at 0, 33, 66 and 99, followed by
 * the interval in the single byte 132.
 */
#include "common/records/TControllerDynDnsRecord.h"

namespace tess {

TControllerDynDnsRecord::TControllerDynDnsRecord()
    : TControllerRecord(
          TTableCode::tcControllerDynDns,
          QStringLiteral("DDNS_SERV, DDNS_NOM_HOTE, DDNS_NOM_UTIL, DDNS_MDP, DDNS_INTERV"),
          {TRecordLayout::TextField(0, 33, "DDNS_SERV"),
           TRecordLayout::TextField(33, 33, "DDNS_NOM_HOTE"),
           TRecordLayout::TextField(66, 33, "DDNS_NOM_UTIL"),
           TRecordLayout::TextField(99, 33, "DDNS_MDP"),
           TRecordLayout::ByteField(132, "DDNS_INTERV")}) {}

} // namespace tess
