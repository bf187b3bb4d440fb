// The standard pixel filters. Each is called only within its widths:
// -xwidth/2 <= x <= xwidth/2 and -ywidth/2 <= y <= ywidth/2.
#include <math.h>

#include "ri.h"

RtFloat RiBoxFilter(RtFloat, RtFloat, RtFloat, RtFloat) {
    return 1.0f;
}

// A tent falling to zero at half the width in each direction.
RtFloat RiTriangleFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth) {
    const float hx = xwidth * 0.5f;
    const float hy = ywidth * 0.5f;
    const float fx = 1.0f - fabsf(x) / hx;
    const float fy = 1.0f - fabsf(y) / hy;
    if (!(fx > 0.0f) || !(fy > 0.0f))
        return 0.0f;
    return fx * fy;
}

// Radially symmetric, zero from a distance of 2 on; unnormalised.
RtFloat RiCatmullRomFilter(RtFloat x, RtFloat y, RtFloat, RtFloat) {
    const float r2 = x * x + y * y;
    const float r = sqrtf(r2);
    if (r >= 2.0f)
        return 0.0f;
    if (r < 1.0f)
        return 3.0f * r * r2 - 5.0f * r2 + 2.0f;
    return -r * r2 + 5.0f * r2 - 8.0f * r + 4.0f;
}

RtFloat RiGaussianFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth) {
    const float u = x * (2.0f / xwidth);
    const float v = y * (2.0f / ywidth);
    return expf(-2.0f * (u * u + v * v));
}

RtFloat RiSincFilter(RtFloat x, RtFloat y, RtFloat, RtFloat) {
    const float s = (x > -0.001f && x < 0.001f) ? 1.0f : sinf(x) / x;
    const float t = (y > -0.001f && y < 0.001f) ? 1.0f : sinf(y) / y;
    return s * t;
}
