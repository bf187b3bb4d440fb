// Patch meshes: patch counts, the control points of an extracted patch, and
// the mesh bound.
#include <algorithm>
#include <vector>

#include "../ri/ri_job.h"
#include "scene/patchmesh.h"

namespace {

// Builds meshes whose control points carry their own index, so that an extracted patch or a bound
// shows which points were read. Mesh fills an object, its P variable and an attribute record with
// the wanted steps; Indices turns a patch back into point numbers. An Ri job is open throughout,
// because Mesh copies the current attributes from it. Meshes left in meshes_ are freed in TearDown
// before the job ends. An object and its attribute record share one position in two stores of
// eight, so a test can hold at most eight meshes at a time.
class Patchmesh : public RiJob {
  protected:
    void SetUp() override {
        RiJob::SetUp();
        Begin();
    }
    void TearDown() override {
        for (Object& m : meshes_)
            Patchmesh_free(&m);
        meshes_.clear();
        RiJob::TearDown();
    }
    // A mesh whose point i is (i, i*i - 10*i, -i), so a point's x is its index.
    Object* Mesh(const char* type, int32_t nu, const char* uwrap, int32_t nv, const char* vwrap,
                 int32_t ustep, int32_t vstep) {
        // Callers keep the returned pointer, so the vector must not move its elements when another
        // mesh is added. The capacity equals the length of attr_.
        meshes_.reserve(8);
        meshes_.emplace_back();
        Object* m = &meshes_.back();
        Patchmesh_init(m, 1, type, nu, uwrap, nv, vwrap);
        // The attributes are copied, so changing the steps leaves the job's own record alone.
        attr_[meshes_.size() - 1] = *pG->attributes;
        attr_[meshes_.size() - 1].ustep = ustep;
        attr_[meshes_.size() - 1].vstep = vstep;
        m->attr = &attr_[meshes_.size() - 1];
        // Both counts are tested before multiplying, since -3 by -2 would otherwise give 6 points
        // instead of none.
        const int32_t n = nu > 0 && nv > 0 ? nu * nv : 0;
        std::vector<Point> pts(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const float f = static_cast<float>(i);
            pts[static_cast<size_t>(i)] = {f, f * f - 10.0f * f, -f};
        }
        VarSet(VarListAdd(&m->vars, V_P), pts.data(), static_cast<uint32_t>(n));
        return m;
    }
    static std::vector<int> Indices(Object* patch) {
        std::vector<int> out;
        Var* p = VarListFindByName(&patch->vars, RI_P);
        for (uint32_t i = 0; i < p->count; ++i)
            out.push_back(static_cast<int>(static_cast<Point*>(p->data)[i].x));
        return out;
    }
    std::vector<Object> meshes_;
    AttributeRecord attr_[8] = {};
};

TEST_F(Patchmesh, CountsAndExtraction) {
    struct Case {
        const char* name;
        const char* type;
        int32_t nu;
        const char* uwrap;
        int32_t nv;
        const char* vwrap;
        // corners is the return value, the number of patch corners. 2 by 1 patches have 3 * 2 = 6.
        // In a periodic direction the last edge meets the first, so 4 by 1 patches periodic in u
        // have 4 * 2 = 8.
        int32_t nup, nvp, corners;
        uint32_t k;
        std::vector<int> points;
    };
    // Patches are numbered along u first. With step 3, 7 columns give (7 - 4) / 3 + 1 = 2 patches,
    // and patch 1 starts at column 3. Twelve periodic columns give 12 / 3 = 4, and patch 3 takes
    // columns 9, 10, 11 and wraps to 0. Three columns are too few for a bicubic patch, yet one
    // patch is expected, whose fourth column wraps to 0.
    const std::vector<Case> cases = {
        {"bicubic 7x4",
         RI_BICUBIC,
         7,
         RI_NONPERIODIC,
         4,
         RI_NONPERIODIC,
         2,
         1,
         6,
         1,
         {3, 4, 5, 6, 10, 11, 12, 13, 17, 18, 19, 20, 24, 25, 26, 27}},
        {"bicubic 12x4 periodic in u",
         RI_BICUBIC,
         12,
         RI_PERIODIC,
         4,
         RI_NONPERIODIC,
         4,
         1,
         8,
         3,
         {9, 10, 11, 0, 21, 22, 23, 12, 33, 34, 35, 24, 45, 46, 47, 36}},
        {"bicubic 3x4",
         RI_BICUBIC,
         3,
         RI_NONPERIODIC,
         4,
         RI_NONPERIODIC,
         1,
         1,
         4,
         0,
         {0, 1, 2, 0, 3, 4, 5, 3, 6, 7, 8, 6, 9, 10, 11, 9}},
        {"bilinear 3x2",
         RI_BILINEAR,
         3,
         RI_NONPERIODIC,
         2,
         RI_NONPERIODIC,
         2,
         1,
         6,
         1,
         {1, 2, 4, 5}},
        {"bilinear 3x2 periodic in u",
         RI_BILINEAR,
         3,
         RI_PERIODIC,
         2,
         RI_NONPERIODIC,
         3,
         1,
         6,
         2,
         {2, 0, 5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object* m = Mesh(c.type, c.nu, c.uwrap, c.nv, c.vwrap, 3, 3);
        // Starting at -1 shows up an output that was never written.
        int32_t nup = -1;
        int32_t nvp = -1;
        EXPECT_EQ(Patchmesh_get_npatches(m, &nup, &nvp), c.corners);
        EXPECT_EQ(nup, c.nup);
        EXPECT_EQ(nvp, c.nvp);
        // Both outputs are optional, and the result must not depend on them.
        EXPECT_EQ(Patchmesh_get_npatches(m, nullptr, nullptr), c.corners);
        Object patch;
        Patchmesh_get_patch(m, &patch, c.k);
        EXPECT_EQ(patch.type, OBJECT_TYPE_PATCH);
        EXPECT_EQ(static_cast<PatchData*>(patch.data)->id, 0);
        // This compares addresses, so the patch has to carry the very token the mesh was given.
        EXPECT_EQ(static_cast<PatchData*>(patch.data)->patch_type, c.type);
        EXPECT_EQ(patch.attr, m->attr);
        EXPECT_EQ(Indices(&patch), c.points);
        Patch_free(&patch);
    }
}

TEST_F(Patchmesh, BicubicBoundCoversTheUsedPointsOnly) {
    // 8 columns with step 3 make two patches over columns 0..6; column 7 is unused
    Object* m = Mesh(RI_BICUBIC, 8, RI_NONPERIODIC, 4, RI_NONPERIODIC, 3, 3);
    Patchmesh_bound_update(m);
    float want[6] = {1e38f, -1e38f, 1e38f, -1e38f, 1e38f, -1e38f};
    // The expected box uses a row stride of 8 although 7 columns count. The last point used is 3 *
    // 8 + 6 = 30; column 7 would raise xmax to 31.
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 7; ++col) {
            const float f = static_cast<float>(row * 8 + col);
            const float p[3] = {f, f * f - 10.0f * f, -f};
            for (int a = 0; a < 3; ++a) {
                want[2 * a] = std::min(want[2 * a], p[a]);
                want[2 * a + 1] = std::max(want[2 * a + 1], p[a]);
            }
        }
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m->bound[i], want[i]) << i;
    EXPECT_EQ(m->bound[BOUND_XMAX], 30.0f);
}

TEST_F(Patchmesh, BilinearBoundTakesTheFirstCornerCountPoints) {
    Object* m = Mesh(RI_BILINEAR, 3, RI_NONPERIODIC, 2, RI_NONPERIODIC, 3, 3);
    Patchmesh_bound_update(m);
    // Two by one patches have 3 * 2 = 6 corners, which here are all six points. y = f * f - 10 * f
    // falls steadily from 0 at point 0 to 25 - 50 = -25 at point 5.
    const float want[6] = {0, 5, -25, 0, -5, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m->bound[i], want[i]) << i;
}

TEST_F(Patchmesh, DegenerateMeshesReadNothingOutside) {
    struct Case {
        const char* name;
        const char* type;
        int32_t nu, nv, ustep, vstep;
    };
    const Case cases[] = {
        {"zero u step", RI_BICUBIC, 7, 4, 0, 3},
        {"zero v step", RI_BICUBIC, 7, 4, 3, 0},
        {"negative step", RI_BICUBIC, 7, 4, -3, 3},
        {"negative nu", RI_BICUBIC, -7, 4, 3, 3},
        {"no rows", RI_BICUBIC, 7, 0, 3, 3},
        {"bilinear negative", RI_BILINEAR, -3, -2, 3, 3},
        {"bilinear empty", RI_BILINEAR, 0, 0, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // u is periodic in each case, so column wrapping also meets negative and zero counts.
        Object* m = Mesh(c.type, c.nu, RI_PERIODIC, c.nv, RI_NONPERIODIC, c.ustep, c.vstep);
        int32_t nup = -1;
        int32_t nvp = -1;
        const int32_t corners = Patchmesh_get_npatches(m, &nup, &nvp);
        EXPECT_GE(nup, 0);
        EXPECT_GE(nvp, 0);
        EXPECT_GE(corners, 0);
        Object patch;
        Patchmesh_get_patch(m, &patch, 5);
        // An empty patch passes as well; what must not appear is an x other than 0.
        for (int i : Indices(&patch))
            EXPECT_EQ(i, 0);
        Patch_free(&patch);
        Patchmesh_bound_update(m);
        Patchmesh_free(m);
        // Removing the freed mesh keeps TearDown from freeing it again, and lets the next case
        // reuse the first slot.
        meshes_.pop_back();
    }
}

} // namespace
