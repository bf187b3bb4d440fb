// Stopwatch on the processor clock.
#include "core/stopwatch.h"

#include <time.h>

void Tic(double* timer) {
    *timer = static_cast<double>(clock());
}

double Toc(double* timer) {
    return (static_cast<double>(clock()) - *timer) / static_cast<double>(CLOCKS_PER_SEC);
}
