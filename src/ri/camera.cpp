// Camera placement helpers: a lens and a position expressed through the
// ordinary Ri calls, so that every effect is also echoed as RIB text.
#include <math.h>
#include <stdio.h>

#include "core/error.h"
#include "ri.h"

namespace {
constexpr double kPi = 3.141592653589793;

// acos of a quotient that rounding may push just past +-1
double acos_clamped(double x) {
    if (x > 1.0)
        x = 1.0;
    if (x < -1.0)
        x = -1.0;
    return acos(x);
}
} // namespace

void FrameCamera2(RtFloat focal, RtFloat width, RtFloat height) {
    if (focal == 0.0f) {
        RiProjection(RI_ORTHOGRAPHIC, RI_NULL);
    } else {
        const float m = width < height ? width : height;
        const double q = static_cast<double>(m) * 0.5 / static_cast<double>(focal);
        // the lens formula this system has always used: 3.14159, not pi
        RtFloat fov = static_cast<float>((atan(q) + atan(q)) * 180.0 / 3.14159);
        RiProjection(RI_PERSPECTIVE, RI_FOV, &fov, RI_NULL);
    }
    RiFrameAspectRatio(width / height);
}

void FrameCamera(RtFloat focal, RtFloat width, RtFloat height) {
    float hx;
    float hy;
    if (focal == 0.0f) {
        RiProjection(RI_ORTHOGRAPHIC, RI_NULL);
        hx = width * 0.5f;
        hy = height * 0.5f;
    } else {
        RiProjection(RI_PERSPECTIVE, RI_NULL);
        hx = static_cast<float>(static_cast<double>(width) * 0.5 / static_cast<double>(focal));
        hy = static_cast<float>(static_cast<double>(height) * 0.5 / static_cast<double>(focal));
    }
    RiScreenWindow(-hx, hx, -hy, hy);
}

void AimZ(RtPoint direction) {
    if (direction == nullptr) {
        Error_report(ERROR_MISSINGDATA, ERROR_ERROR, "AimZ(): Null array!\n");
        return;
    }
    const float x = direction[0];
    const float y = direction[1];
    const float z = direction[2];
    if (x == 0.0f && y == 0.0f && z == 0.0f)
        return;

    // the squares and their sum in float; the length itself stays in double
    const double h = sqrt(static_cast<double>(x * x + z * z));

    double yaw;
    if (h != 0.0)
        yaw = acos_clamped(static_cast<double>(z) / h) * 180.0 / kPi;
    else
        yaw = y < 0.0f ? 180.0 : 0.0;

    const double pitch = acos_clamped(h / sqrt(static_cast<double>(y * y) + h * h)) * 180.0 / kPi;

    if (pitch != 0.0) {
        const float p = static_cast<float>(pitch);
        RiRotate(y > 0.0f ? p : -p, 1.0f, 0.0f, 0.0f);
    }
    if (yaw != 0.0) {
        const float w = static_cast<float>(yaw);
        RiRotate(x > 0.0f ? -w : w, 0.0f, 1.0f, 0.0f);
    }
}

void PlaceCamera(RtPoint from, RtPoint direction, RtFloat roll) {
    if (from == nullptr || direction == nullptr) {
        Error_report(ERROR_MISSINGDATA, ERROR_ERROR, "PlaceCamera(): Null array!\n");
        return;
    }
    RiIdentity();
    if (roll != 0.0f)
        RiRotate(-roll, 0.0f, 0.0f, 1.0f);
    AimZ(direction);
    RiTranslate(-from[0], -from[1], -from[2]);
}
