// The processors this process may run on: its affinity, which a taskset or a container narrows below the
// machine's count.
#pragma once

long usableCpus();
