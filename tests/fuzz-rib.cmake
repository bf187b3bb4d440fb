# The RIB fuzz target reads each input a second time through the Ri calls,
# which render at every world end: its run in the test pass takes fewer inputs
# than the default. (This file sorts before fuzz.cmake, which reads the
# setting.)
set(MICROREYES_FUZZ_RUNS_rib 2000)
