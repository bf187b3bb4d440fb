// RIB reader targets: the Ri calls, and the checker that makes none.
#include "rib/ribtarget.h"

RtLightHandle RibTarget::LightSource(const char*, RtInt, RtToken[], RtPointer[]) {
    // a stand-in handle: the checker keeps light numbers as the Ri calls would
    static int checked_light;
    return &checked_light;
}

namespace {

RibRiTarget ri_target;
RibTarget checker_target;

} // namespace

RibTarget* RibTarget_ri() {
    return &ri_target;
}

RibTarget* RibTarget_checker() {
    return &checker_target;
}
