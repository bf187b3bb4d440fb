// Call sequences that once crashed, overflowed, read past the caller's arrays
// or exhausted memory: each gives its one line (or its sound result) and the
// run goes on.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>

#include "core/jmalloc.h"
#include "core/var.h"
#include "board/sim/sim.h"
#include "grid/grid.h"
#include "image/image.h"
#include "render/drivers.h"
#include "render/frame.h"
#include "render/render.h"
#include "ri_job.h"
#include "scene/patchmesh.h"

namespace {

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class Reliability : public RiJob {
  protected:
    // One world block of `body` inside a frame, with its statistics and
    // diagnostics captured.
    void World(const std::function<void()>& options, const std::function<void()>& body) {
        RiFrameBegin(1);
        if (options)
            options();
        RiWorldBegin();
        if (body)
            body();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        RiWorldEnd();
        err_ = testing::internal::GetCapturedStderr();
        out_ = testing::internal::GetCapturedStdout();
        RiFrameEnd();
    }

    // A small world that draws: the run went on after a refusal.
    void ExpectASmallFrameRenders() {
        World([] { RiFormat(32, 32, 1.0f); },
              [] {
                  RiShadingRate(8.0f);
                  RiTranslate(0.0f, 0.0f, 5.0f);
                  RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
              });
        EXPECT_EQ(count_of(out_, "Scene rendering time : "), 1u) << out_;
        EXPECT_EQ(err_.find("Engine_Render()"), std::string::npos) << err_;
    }

    std::string out_, err_;
};

// Pictures whose buffers the board could not hold are refused before
// anything is taken or shown, with one line; the statistics still follow.
TEST_F(Reliability, PictureTooLargeForTheBoardIsRefusedWithOneLine) {
    struct Case {
        const char* name;
        std::function<void()> options;
        const char* line;
    } cases[] = {
        {"frame aspect 0.001", [] { RiFrameAspectRatio(0.001f); },
         "Engine_Render(): Not enough memory for a picture of 640 x 640000 pixels!\n"},
        {"10000 x 10000", [] { RiFormat(10000, 10000, 1.0f); },
         "Engine_Render(): Not enough memory for a picture of 10000 x 10000 pixels!\n"},
        {"9500 x 9500", [] { RiFormat(9500, 9500, 1.0f); },
         "Engine_Render(): Not enough memory for a picture of 9500 x 9500 pixels!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin();
        World(c.options, nullptr);
        EXPECT_EQ(err_, c.line);
        EXPECT_EQ(out_.find("pPixelBuf"), std::string::npos) << out_;
        EXPECT_EQ(out_.find("Scene rendering time"), std::string::npos) << out_;
        EXPECT_NE(out_.find("Scene contains 0 objects\n"), std::string::npos) << out_;
        ExpectASmallFrameRenders();
        RiEnd();
    }
    EXPECT_GT(Render_frame_bytes(9500, 9500), RENDER_MAX_FRAME_BYTES);
    EXPECT_LE(Render_frame_bytes(800, 600), RENDER_MAX_FRAME_BYTES);
}

// Patch-mesh sizes at the ends of the int range: no intermediate overflows,
// unrepresentable counts are refused before anything changes, and negative
// sizes copy nothing whatever their product.
TEST_F(Reliability, PatchMeshCountsAtTheEndsOfTheIntRange) {
    static float four_bytes = 1.0f;
    struct Case {
        const char* name;
        RtToken type;
        RtInt nu;
        bool uperiodic;
        RtInt nv;
        const char* err;  // what RiPatchMesh says
        int32_t nup, nvp; // patches of the mesh when it is added
        int32_t corners;  // Patchmesh_get_npatches
    } cases[] = {
        {"bilinear INT_MIN x 2", RI_BILINEAR, INT_MIN, false, 2, "", 0, 1, 2},
        {"bilinear 2 x INT_MIN", RI_BILINEAR, 2, false, INT_MIN, "", 1, 0, 2},
        {"bicubic INT_MIN x 4", RI_BICUBIC, INT_MIN, false, 4, "", 0, 1, 2},
        {"bicubic periodic INT_MIN x 4", RI_BICUBIC, INT_MIN, true, 4, "", 0, 1, 0},
        {"two negative sizes", RI_BILINEAR, -2, false, -2, "", 0, 0, 1},
        {"two large negative sizes", RI_BILINEAR, -20000, false, -20000, "", 0, 0, 1},
        {"bilinear 46341 x 46341", RI_BILINEAR, 46341, false, 46341,
         "RiPatchMesh(): Mesh of 46341 x 46341 points is too large!\n", 0, 0, 0},
        {"bilinear periodic 46341 x 46341", RI_BILINEAR, 46341, true, 46341,
         "RiPatchMesh(): Mesh of 46341 x 46341 points is too large!\n", 0, 0, 0},
        {"bilinear INT_MAX x 2", RI_BILINEAR, INT_MAX, true, 2,
         "RiPatchMesh(): Mesh of 2147483647 x 2 points is too large!\n", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin();
        RiWorldBegin();
        const int32_t meshes = pW->patchmeshes;
        const int32_t objects = pW->total;
        testing::internal::CaptureStderr();
        RiPatchMesh(c.type, c.nu, c.uperiodic ? RI_PERIODIC : RI_NONPERIODIC, c.nv, RI_NONPERIODIC,
                    RI_P, &four_bytes, RI_NULL);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        if (c.err[0] != '\0') {
            EXPECT_EQ(pW->patchmeshes, meshes);
            EXPECT_EQ(pW->total, objects);
        } else {
            ASSERT_EQ(pW->patchmeshes, meshes + 1);
            Object* mesh = static_cast<Object*>(LinkedList_get(engine.world.objects));
            // none of these meshes has a positive number of points
            const Var* p = VarListFindByName(&mesh->vars, RI_P);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->count, 0u);
            int32_t nup = -1;
            int32_t nvp = -1;
            EXPECT_EQ(Patchmesh_get_npatches(mesh, &nup, &nvp), c.corners);
            EXPECT_EQ(nup, c.nup);
            EXPECT_EQ(nvp, c.nvp);
        }
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        RiWorldEnd();
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        RiEnd();
    }
}

// A mesh whose counts do not fit has no patches, however it was made.
TEST(PatchmeshCounts, UnrepresentableCountsGiveNoPatches) {
    struct Case {
        RtToken type;
        int32_t nu, nv, ustep;
        bool ok;
        int32_t nup, nvp, corners, points;
    } cases[] = {
        {RI_BICUBIC, 7, 4, 3, true, 2, 1, 6, 28},
        {RI_BICUBIC, 3, 4, 3, true, 1, 1, 4, 12}, // (3 - 4) / 3 + 1 truncates toward zero
        {RI_BICUBIC, INT_MAX, INT_MAX, 1, false, 0, 0, 0, 0},
        {RI_BICUBIC, INT_MIN, INT_MIN, INT_MAX, true, 0, 0, 1, 0},
        {RI_BICUBIC, 7, 4, INT_MIN, true, 0, 1, 2, 28}, // no step, no patches
        {RI_BILINEAR, 65536, 32768, 3, false, 0, 0, 0, 0},
        {RI_BILINEAR, 65536, 32767, 3, true, 65535, 32766, 65536 * 32767, 65536 * 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nu << " x " << c.nv << " step " << c.ustep);
        int32_t nup = -1, nvp = -1, corners = -1, points = -1;
        EXPECT_EQ(Patchmesh_counts(c.type, c.nu, RI_NONPERIODIC, c.nv, RI_NONPERIODIC, c.ustep, 3,
                                   &nup, &nvp, &corners, &points),
                  c.ok);
        EXPECT_EQ(nup, c.nup);
        EXPECT_EQ(nvp, c.nvp);
        EXPECT_EQ(corners, c.corners);
        EXPECT_EQ(points, c.points);
    }
}

// The vertex total of the statistics is exact for any int counts.
TEST_F(Reliability, VertexTotalDoesNotOverflow) {
    static RtPoint p[1] = {{0, 0, 5}};
    struct Case {
        const char* name;
        std::function<void()> body;
        const char* line;
    } cases[] = {
        {"INT_MAX then 1",
         [] {
             RiPolygon(INT_MAX, RI_NULL);
             RiPolygon(1, RI_P, p, RI_NULL);
         },
         "  2147483648 vertices\n"},
        {"three INT_MAX",
         [] {
             for (int i = 0; i < 3; ++i)
                 RiPolygon(INT_MAX, RI_NULL);
         },
         "  6442450941 vertices\n"},
        {"INT_MIN then -1",
         [] {
             RiPolygon(INT_MIN, RI_NULL);
             RiPolygon(-1, RI_NULL);
         },
         "  -2147483649 vertices\n"},
        {"INT_MAX and INT_MIN",
         [] {
             RiPolygon(INT_MAX, RI_NULL);
             RiPolygon(INT_MIN, RI_NULL);
         },
         "  -1 vertices\n"},
        {"4 and 3",
         [] {
             RiPolygon(4, RI_NULL);
             RiPolygon(3, RI_NULL);
         },
         "  7 vertices\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin();
        World([] { RiFormat(16, 16, 1.0f); }, c.body);
        const size_t at = out_.find(" vertices\n");
        ASSERT_NE(at, std::string::npos) << out_;
        const size_t start = out_.rfind('\n', at) + 1;
        EXPECT_EQ(out_.substr(start), c.line);
        RiEnd();
    }
}

// Each grid is released as soon as it is drawn: a frame holds one at a time.
TEST_F(Reliability, GridsAreReleasedOnceDrawn) {
    Begin();
    RiFormat(64, 64, 1.0f);
    RiWorldBegin();
    RiShadingRate(4.0f);
    RiTranslate(0.0f, 0.0f, 5.0f);
    for (int i = 0; i < 3; ++i)
        RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
    const RtPoint quad[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    RiPatch(RI_BILINEAR, RI_P, quad, RI_NULL);
    // without "P" a mesh has nothing to draw: none of its 10000 patches is
    // cut or diced, so its times stay 0
    RiPatchMesh(RI_BILINEAR, 101, RI_NONPERIODIC, 101, RI_NONPERIODIC, RI_NULL);
    const int32_t blocks = nmallocs;
    testing::internal::CaptureStdout();
    Engine_Render(&engine);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Scene rendering time"), std::string::npos);
    for (LinkedList* n = LinkedList_find_first(engine.world.objects); n != nullptr; n = n->next) {
        const Object* o = static_cast<const Object*>(n->data);
        EXPECT_EQ(o->grid, nullptr) << o->type;
        if (o->type == OBJECT_TYPE_PATCHMESH) {
            EXPECT_EQ(o->dice_time, 0.0);
            EXPECT_EQ(o->transform_time, 0.0);
        }
    }
    // the image and the sample buffer are gone as well
    EXPECT_EQ(nmallocs, blocks);
    testing::internal::CaptureStdout();
    RiWorldEnd();
    testing::internal::GetCapturedStdout();
}

// A thousand and more runs with a RIB file each: every RiEnd closes its
// file, so the client can still open files and the last text is on disk.
TEST_F(Reliability, RiEndClosesTheRibFile) {
    const std::string path = RibPath();
    for (int run = 0; run < 1100; ++run) {
        RiBegin(path.c_str());
        ASSERT_NE(engine.rib_out, nullptr) << "run " << run;
        RiFrameBegin(run);
        RiFrameEnd();
        RiEnd();
        ASSERT_EQ(engine.rib_out, nullptr) << "run " << run;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char text[64] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(std::string(text, n), "FrameBegin 1099\nFrameEnd\n");

    // the error stream is the client's: RiEnd leaves it open
    RiBegin(RI_NULL);
    RiEnd();
    EXPECT_EQ(engine.rib_out, stderr);
    EXPECT_NE(std::fputs("", stderr), EOF);
}

// An attribute or transform block opened around a world block ends it
// without a render; RiEnd still releases the objects it left behind.
TEST_F(Reliability, RiEndReleasesWhatAMisnestedBlockLeftBehind) {
    struct Case {
        const char* name;
        void (*open)();
        void (*close)();
    } cases[] = {
        {"attribute block", [] { RiAttributeBegin(); }, [] { RiAttributeEnd(); }},
        {"transform block", [] { RiTransformBegin(); }, [] { RiTransformEnd(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin();
        c.open();
        RiWorldBegin();
        RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
        RiPolygon(3, RI_NULL);
        c.close();
        ASSERT_EQ(Level(), CONTEXT_BEGIN);
        ASSERT_EQ(engine.world.total, 2);
        RiEnd();
        EXPECT_EQ(engine.world.objects, nullptr);
        EXPECT_EQ(engine.world.total, 0);
        EXPECT_EQ(engine.world.spheres, 0);
        EXPECT_EQ(engine.world.polygons, 0);
    }
}

// A RIB file whose text could not be written is reported by RiEnd.
TEST_F(Reliability, RiEndReportsARibFileThatCouldNotBeWritten) {
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full to write to";
    RiBegin("/dev/full");
    ASSERT_NE(engine.rib_out, nullptr);
    RiFrameBegin(1);
    RiFrameEnd();
    testing::internal::CaptureStderr();
    RiEnd();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RiEnd(): Cannot write the RIB file!\n");
    EXPECT_EQ(engine.rib_out, nullptr);
}

// Stores and grids beyond 32-bit sizes are refused, not wrapped around.
TEST(Reliability32Bit, StoresBeyond32BitsAreRefused) {
    Image image{};
    ImageInit(&image, 65536, 16384, 4); // 2^32 bytes
    EXPECT_EQ(image.pPixelBuf, nullptr);
    EXPECT_EQ(image.npixels, 0u);
    ImageFree(&image);

    struct Case {
        uint32_t nu, nv;
    } cases[] = {{0xffffffffu, 1}, {1, 0xffffffffu}, {65535, 65536}, {0xffffffffu, 0xffffffffu}};
    for (const Case& c : cases) {
        Grid grid;
        EXPECT_FALSE(Grid_create(&grid, c.nu, c.nv)) << c.nu << " x " << c.nv;
        EXPECT_EQ(grid.nverts, 0u);
        EXPECT_EQ(grid.faces, nullptr);
        Grid_free(&grid);
    }
    Grid grid;
    ASSERT_TRUE(Grid_create(&grid, 2, 1));
    EXPECT_EQ(grid.nverts, 6u);
    Grid_free(&grid);

    // a value array beyond the address space has no values
    Var var{};
    var.elem_size = 12;
    const int32_t blocks = nmallocs;
    if (sizeof(size_t) == 4) {
        EXPECT_EQ(VarAlloc(&var, 0x20000000u), nullptr);
        EXPECT_EQ(var.count, 0u);
    }
    EXPECT_EQ(nmallocs, blocks);
}

// In a child process: the job below with the address space limited to
// what is mapped now plus `headroom_mb`; exits 0 when the frame's statistics
// were printed and a small frame rendered afterwards.
class ReliabilityLimited : public Reliability {
  protected:
    [[noreturn]] void RunUnderLimit(long headroom_mb, const std::function<void()>& options,
                                    const std::function<void()>& body) {
        // the simulated board reserves its memory on first use: before the limit
        (void)sim::mem_pointer(sim::RAM_BASE);
        long pages = 0;
        FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1)
            std::_Exit(3);
        std::fclose(statm);
        const rlim_t limit =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
            static_cast<rlim_t>(headroom_mb) * 1024 * 1024;
        rlimit rl;
        rl.rlim_cur = limit;
        rl.rlim_max = limit;
        if (setrlimit(RLIMIT_AS, &rl) != 0)
            std::_Exit(4);
        Begin();
        World(options, body);
        std::fputs(err_.c_str(), stderr);
        // one line for the frame or the object, whatever it is made of
        const bool statistics = out_.find("Frame # 1\n") != std::string::npos &&
                                count_of(err_, "Not enough memory") == 1;
        ExpectASmallFrameRenders();
        RiEnd();
        std::_Exit(statistics && !HasFailure() ? 0 : 5);
    }
};

#if defined(__SANITIZE_ADDRESS__)
#define RELIABILITY_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RELIABILITY_UNDER_ASAN 1
#endif
#endif

// Allocations that fail under a memory limit: the frame or the object goes
// with one line, what was taken is released, and the run goes on. The child
// process of each case lowers its own address-space limit.
TEST_F(ReliabilityLimited, AllocationsThatFailUnderAMemoryLimit) {
#if defined(RELIABILITY_UNDER_ASAN)
    GTEST_SKIP() << "the sanitizers' own reservations do not run under an address-space limit";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        long headroom_mb; // above what the process maps already
        std::function<void()> options;
        std::function<void()> body;
        const char* line; // a regular expression for the diagnostics
    } cases[] = {
        // the sample buffer's rows are made as the filled rasteriser writes
        // them: a sphere over most of the picture needs more than the limit
        {"sample buffer", 50,
         [] {
             Render_set_filled(true);
             RiFormat(3000, 3000, 1.0f);
         },
         [] {
             RiTranslate(0.0f, 0.0f, 2.0f);
             RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
         },
         "Engine_Render\\(\\): Not enough memory for a picture of 3000 x 3000 pixels!"},
        // shading rate 0 dices at the limit, in parts of 1024 x 1024 here:
        // grids of about 90 MB
        {"grid", 40,
         [] {
             RiFormat(64, 64, 1.0f);
             Render_set_grid_dice(1024);
         },
         [] {
             RiTranslate(0.0f, 0.0f, 5.0f);
             RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
         },
         "Sphere_dice\\(\\): Not enough memory for a grid of 1024 x 1024 micropolygons!"},
        {"patch-mesh grid", 40,
         [] {
             RiFormat(64, 64, 1.0f);
             Render_set_grid_dice(1024);
         },
         [] {
             // four patches, each diced at the limit
             static const RtPoint P[9] = {{-1, -1, 5}, {0, -1, 5}, {1, -1, 5},
                                          {-1, 0, 5},  {0, 0, 5},  {1, 0, 5},
                                          {-1, 1, 5},  {0, 1, 5},  {1, 1, 5}};
             RiPatchMesh(RI_BILINEAR, 3, RI_NONPERIODIC, 3, RI_NONPERIODIC, RI_P, P, RI_NULL);
         },
         "Patch_dice\\(\\): Not enough memory for a grid of 1024 x 1024 micropolygons!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(RunUnderLimit(c.headroom_mb, c.options, c.body), testing::ExitedWithCode(0),
                    c.line);
    }
#endif
}

// Popped records no object points to go at the end of the world and of the
// frame: what stays does not depend on how many blocks came and went. The
// records a light points to stay with it, and jobs do not add up.
TEST_F(Reliability, PoppedRecordsAreReleasedWhenNothingPointsToThem) {
    static RtColor red = {1, 0, 0};
    static RtColor green = {0, 1, 0};
    auto job = [this](int blocks) {
        Begin();
        // a light of the whole job, made in a block of its own
        RiAttributeBegin();
        RiColor(green);
        RiLightSource("pointlight", RI_NULL);
        RiAttributeEnd();
        RiFrameBegin(1);
        RiWorldBegin();
        for (int i = 0; i < blocks; ++i) {
            RiAttributeBegin();
            RiColor(red);
            RiTranslate(0.0f, 0.0f, 1.0f);
            RiAttributeEnd();
        }
        testing::internal::CaptureStdout();
        RiWorldEnd();
        testing::internal::GetCapturedStdout();
        RiFrameEnd();
        const int32_t left = nmallocs;
        // the light still reads its own attributes
        EXPECT_NE(engine.lights.objects, nullptr);
        if (engine.lights.objects != nullptr) {
            const Object* light = static_cast<Object*>(LinkedList_get(engine.lights.objects));
            EXPECT_EQ(light->attr->color[1], 1.0f);
        }
        RiEnd();
        Reset();
        return left;
    };
    job(1); // the first job makes the standard names
    const int32_t start = nmallocs;
    const int32_t one = job(1);
    EXPECT_EQ(nmallocs, start) << "a job left blocks behind";
    EXPECT_EQ(job(1000), one) << "the blocks left records behind";
    EXPECT_EQ(nmallocs, start);
}

} // namespace

// A harness that runs job after job in one process gets back every block a
// job's declarations took, the names of refused ones too, and the next job
// declares its standard variables anew.
TEST(ReleaseNames, JobsLeaveNoDeclarationBehind) {
    Engine_note_names(true);
    ASSERT_TRUE(Engine_release_names());
    const int32_t before = nmallocs;
    for (int job = 0; job < 2; ++job) {
        RiBegin("/dev/null");
        ASSERT_NE(RI_P, nullptr);
        EXPECT_NE(VarListFindByName(&engine.declared, "P"), nullptr);
        EXPECT_NE(RiDeclare("Kd", "uniform float"), nullptr);
        EXPECT_EQ(RiDeclare("Q", "facevarying float"), nullptr);
        EXPECT_EQ(RiDeclare("R", "uniform float[2]"), nullptr);
        // only between jobs
        EXPECT_FALSE(Engine_release_names());
        RiEnd();
        // a declaration between jobs, which the next RiBegin would drop
        EXPECT_NE(RiDeclare("between", "varying color"), nullptr);
        EXPECT_GT(nmallocs, before);
        ASSERT_TRUE(Engine_release_names());
        EXPECT_EQ(nmallocs, before);
    }
    Engine_note_names(false);
}
