// Stopwatch on the processor clock, for the statistics of dicing and
// rendering.
#pragma once

void Tic(double* timer);
double Toc(double* timer);
