# The call-sequence fuzz target renders a small frame at every world end and
# looks for leaks after most inputs, a few hundred inputs a second: its run in
# the test pass takes fewer inputs than the default. (This file sorts before
# fuzz.cmake, which reads the setting.)
set(MICROREYES_FUZZ_RUNS_ri_calls 2000)
