/*
 * Places the network columns over bytes 0 to 71 without a gap: addresses take 16 bytes each, and
 * the two DHCP letters sit at 0 and 49, so widening one field moves the offsets after it.
 */
#include "common/records/TControllerNetworkRecord.h"

namespace tess {

TControllerNetworkRecord::TControllerNetworkRecord()
    : TControllerRecord(
          TTableCode::tcControllerNetwork,
          QStringLiteral(
              "RES_DHCP, RES_ADR_IP, RES_RES_MASQ, RES_PASSEREL, RES_DNS_DHCP, RES_DNS, RES_PORT"),
          {TRecordLayout::LetterField(0, "RES_DHCP"), TRecordLayout::TextField(1, 16, "RES_ADR_IP"),
           TRecordLayout::TextField(17, 16, "RES_RES_MASQ"),
           TRecordLayout::TextField(33, 16, "RES_PASSEREL"),
           TRecordLayout::LetterField(49, "RES_DNS_DHCP"),
           TRecordLayout::TextField(50, 16, "RES_DNS"),
           TRecordLayout::TextField(66, 6, "RES_PORT")}) {}

} // namespace tess
