#include "services/network_utils.h"

namespace qd {

// Placeholder until the connectivity check joins the outside services: nothing is sent.
void NetworkUtils::ReportNetState() {}

}  // namespace qd
