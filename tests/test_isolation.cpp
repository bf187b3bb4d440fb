// Every unit test starts from the same process state, whatever ran before it
// and in whatever order: a fresh simulated board (memory back in the host
// layout), no open Ri job, and the renderer's and RIB writer's switches at
// their defaults.
#include <gtest/gtest.h>

#include "board/sim/sim.h"
#include "render/drivers.h"
#include "ri.h"
#include "ri/engine.h"
#include "rib/ribgen.h"

namespace {

class FreshState : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        if (Engine_context_get(&engine, CONTEXT_SLOT_LEVEL) != CONTEXT_NONE) {
            RiEnd(); // a job an earlier test left open
        }
        sim::reset();
        Render_set_filled(false);
        Ribgen_set_digits(RIBGEN_DIGITS_DEFAULT);
    }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshState);
    return true;
}();

} // namespace
