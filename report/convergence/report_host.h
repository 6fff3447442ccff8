// The report-host helpers moved to report/common/; this name stays until
// the last writer includes the new path.
#include "report/common/report_host.h"
