// Figures of the server benchmark: percentiles of measured times, and the processor time the
// servers, this process and the whole machine have used, read from /proc.
#pragma once

#include <QtGlobal>

#include <vector>

namespace serverbench {

// The value below which the share p (0..1) of values lies; 0 when there are none.
double percentile(std::vector<double> values, double p);

// The processor time process pid has used so far (0: this process), all threads together.
double processCpuSeconds(qint64 pid);

// The processor time every program of the machine has used so far (all but idle and waiting).
double machineCpuSeconds();

// What used the cores during a measured window: the servers, this process (the clients) and
// everything else on the machine.
struct CpuShares
{
    double servers = 0;
    double clients = 0;
    double others = 0;
};

} // namespace serverbench
