#pragma once

namespace tess {

// Local times at the cost of a conversion: unless TZ names the time zone, the C library looks at
// the zone file again at every conversion to or from local time (a stat of /etc/localtime per
// call, two per event row read). When TZ is not set, it is set to ":/etc/localtime", the
// system's own zone file, which the C library then reads once and Qt takes for the system zone
// as before; a TZ set by whoever started the program stays as it is. A change of the system's
// time zone while the program runs is then seen at its next start.
//
// Called at the start of `main`, before any other thread runs (it changes the environment).
void SettleLocalTimeZone();

} // namespace tess
