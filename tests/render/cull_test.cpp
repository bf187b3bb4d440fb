// The one-sided test and the shading space for cameras all round the scene:
// what is culled and what is lit are checked against the world-space
// geometry and the eye's position, not against the renderer's own normals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/linkedlist.h"
#include "core/var.h"
#include "demo/demo.h"
#include "grid/shade.h"
#include "render/outline.h"
#include "render_fixture.h"
#include "ri/engine.h"
#include "scene/dice.h"

namespace {

using render_test::RenderFixture;

Point sub(const Point& a, const Point& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Point cross(const Point& a, const Point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const Point& a, const Point& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float length(const Point& a) {
    return std::sqrt(dot(a, a));
}

struct Camera {
    const char* name;
    Point from, direction;
    float roll;
};

// The demo's camera, orbits of it about the vertical axis, one looking down
// from above and one rolled.
Camera orbit(const char* name, float degrees) {
    const double a = static_cast<double>(degrees) * 3.14159265358979 / 180.0;
    const float c = static_cast<float>(std::cos(a));
    const float s = static_cast<float>(std::sin(a));
    const Point from = {0.0f, 1.0f, -4.0f};
    const Point dir = {0.0f, -2.0f, 10.0f};
    return {name,
            {c * from.x + s * from.z, from.y, c * from.z - s * from.x},
            {c * dir.x + s * dir.z, dir.y, c * dir.z - s * dir.x},
            0.0f};
}

const Camera kCameras[] = {
    orbit("demo", 0.0f),
    orbit("orbit 90", 90.0f),
    orbit("orbit 180", 180.0f),
    orbit("orbit 270", 270.0f),
    {"from above", {0.3f, 5.0f, 0.2f}, {-0.3f, -5.0f, -0.2f}, 0.0f},
    {"rolled", {0.0f, 1.0f, -4.0f}, {0.0f, -2.0f, 10.0f}, 35.0f},
};

Matrix affine(const float (&linear)[3][3], Point t) {
    Matrix m;
    IdentityMatrix(&m);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m.m[r][c] = linear[r][c];
        }
    }
    m.m[0][3] = t.x;
    m.m[1][3] = t.y;
    m.m[2][3] = t.z;
    return m;
}

class CullTest : public RenderFixture {
  protected:
    void SetUp() override {
        RenderFixture::SetUp();
        attr.sides = 1;
        lights.place(kLight);
        testing::internal::CaptureStderr();
        RiBegin(RI_NULL);
    }
    void TearDown() override {
        RiEnd();
        testing::internal::GetCapturedStderr();
    }

    // The camera matrix PlaceCamera makes, into the context.
    void place(const Camera& cam) {
        RtPoint from = {cam.from.x, cam.from.y, cam.from.z};
        RtPoint dir = {cam.direction.x, cam.direction.y, cam.direction.z};
        PlaceCamera(from, dir, cam.roll);
        camera() = *pG->current_matrix;
    }

    // Brings the diced object's grid to world space as the rasterisers do and
    // checks every micropolygon: culled exactly when the normal of its world
    // corners faces away from the eye, and, where it is kept, lit exactly when
    // that normal faces the light. Counts the culled and the kept ones.
    void check(Object* obj, const Point& eye, const std::string& what, uint32_t* culled,
               uint32_t* kept) {
        Render_grid_to_world(&ctx, obj, nullptr);
        Grid* g = obj->grid;
        const Point* P = static_cast<const Point*>(VarGetByName(&g->vars, "P"));
        Point* Ng = static_cast<Point*>(VarGetByName(&g->vars, "Ng"));
        for (uint32_t r = 0; r + 1 < g->nv; ++r) {
            for (uint32_t c = 0; c + 1 < g->nu; ++c) {
                const uint32_t k = r * g->nu + c;
                // the edges along u and v at the corner; a row drawn together
                // into a pole takes the next row's
                uint32_t at = k;
                Point n = cross(sub(P[at + 1], P[at]), sub(P[at + g->nu], P[at]));
                if (length(n) < 1e-12f && r + 2 < g->nv) {
                    at += g->nu;
                    n = cross(sub(P[at + 1], P[at]), sub(P[at + g->nu], P[at]));
                }
                const Point view = sub(P[k], eye);
                const float facing = dot(n, view) / (length(n) * length(view));
                // grazing: rounding decides
                if (!(std::fabs(facing) > 1e-3f)) {
                    continue;
                }
                const bool away = facing > 0.0f;
                EXPECT_EQ(g->faces[k].visible == 0, away) << what << " at " << c << "," << r;
                *culled += away ? 1u : 0u;
                *kept += away ? 0u : 1u;
                if (away) {
                    continue;
                }
                const Point to_light = sub(kLight, P[k]);
                const float lit = dot(n, to_light) / (length(n) * length(to_light));
                if (std::fabs(lit) > 1e-3f) {
                    const float* D = Diffuse(lights.list, &Ng[k], &P[k]);
                    EXPECT_EQ(D[0] > 0.0f, lit > 0.0f) << what << " at " << c << "," << r;
                }
            }
        }
    }

    static constexpr Point kLight = {2.0f, 3.0f, -1.0f};

    // One light of colour (1, 1, 1).
    struct OneLight {
        void place(const Point& at) {
            IdentityMatrix(&m);
            m.m[0][3] = at.x;
            m.m[1][3] = at.y;
            m.m[2][3] = at.z;
            a = AttributeRecord{{1.0f, 1.0f, 1.0f}, 1.0f, RiBezierBasis, RiBezierBasis, 3, 3, 1};
            Object light{};
            light.type = OBJECT_TYPE_LIGHT;
            light.xform = &m;
            light.attr = &a;
            list = LinkedList_add(nullptr, 1, &light, sizeof light);
        }
        ~OneLight() { LinkedList_free(list); }
        Matrix m{};
        AttributeRecord a{};
        LinkedList* list = nullptr;
    } lights;
};

TEST_F(CullTest, CulledIsWhatFacesAwayAndLitIsWhatFacesTheLight) {
    const float q = std::sqrt(0.5f);
    const float turn90x[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    const float squash[3][3] = {{1.6f, 0, 0}, {0, 0.4f, 0}, {0, 0, 0.9f}};
    const float tilt_squash[3][3] = {
        {1.6f * q, -0.4f * q, 0}, {1.6f * q, 0.4f * q, 0}, {0, 0, 0.9f}};
    const float pin_up[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}; // the demo's Rotate -90 1 0 0
    struct Shape {
        const char* name;
        Matrix xform;
        bool pin;
    } shapes[] = {
        {"sphere", affine({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.0f, 0.5f, 0.0f}), false},
        {"rotated sphere", affine(turn90x, {0.3f, 0.2f, 0.1f}), false},
        {"scaled sphere", affine(squash, {-0.2f, 0.4f, 0.3f}), false},
        {"tilted scaled sphere", affine(tilt_squash, {0.0f, 0.0f, 0.5f}), false},
        {"pin", affine(pin_up, {0.0f, 0.0f, 0.0f}), true},
    };
    RtPoint profile[10 * 12];
    BezierSurfOR(points, 10, profile);
    for (const Camera& cam : kCameras) {
        place(cam);
        for (const Shape& shape : shapes) {
            object_matrix = shape.xform;
            const std::string what = std::string(cam.name) + ", " + shape.name;
            uint32_t culled = 0;
            uint32_t kept = 0;
            if (!shape.pin) {
                Object obj{};
                Sphere_init(&obj, 1, 0.5f, -0.5f, 0.5f, 360.0f);
                obj.xform = &object_matrix;
                obj.attr = &attr;
                Sphere_dice(&obj, 48, 24);
                check(&obj, cam.from, what, &culled, &kept);
                Sphere_free(&obj);
            } else {
                // the pin's twelve bicubic patches: 4 round, 3 along the profile
                for (int pv = 0; pv < 3; ++pv) {
                    for (int pu = 0; pu < 4; ++pu) {
                        Point ctrl[16];
                        for (int j = 0; j < 4; ++j) {
                            for (int i = 0; i < 4; ++i) {
                                const RtPoint& p = profile[12 * (3 * pv + j) + (3 * pu + i) % 12];
                                ctrl[4 * j + i] = {p[0], p[1], p[2]};
                            }
                        }
                        Object obj{};
                        Patch_init(&obj, 1, RI_BICUBIC);
                        VarSet(VarListDeclare(&obj.vars, "P", "vertex", "point"), ctrl, 16);
                        obj.xform = &object_matrix;
                        obj.attr = &attr;
                        Patch_dice(&obj, 8, 8);
                        check(&obj, cam.from,
                              what + " patch " + std::to_string(pu) + "," + std::to_string(pv),
                              &culled, &kept);
                        Patch_free(&obj);
                    }
                }
            }
            // from outside a closed surface part of it faces the eye, part away
            EXPECT_GT(culled, 0u) << what;
            EXPECT_GT(kept, 0u) << what;
        }
    }
}

} // namespace
