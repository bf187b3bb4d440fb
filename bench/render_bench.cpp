// Renderer benchmarks: one demo-like frame in outline and in filled mode, and
// dicing and rasterising a single grid, in micropolygons per second.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/sim/sim.h"
#include "goals.h"
#include "core/var.h"
#include "demo/demo.h"
#include "host/host_heap.h"
#include "grid/shade.h"
#include "image/image.h"
#include "math/basis.h"
#include "math/matrix.h"
#include "render/drivers.h"
#include "render/filled.h"
#include "render/outline.h"
#include "render/render.h"
#include "render/samples.h"
#include "ri.h"
#include "ri/gstate.h"
#include "scene/dice.h"
#include "scene/object.h"

namespace {

// The host heap policy of the demo launcher, for every benchmark here.
const bool heap_kept = (sim::keep_host_heap(), true);

// Sends the standard output to /dev/null while it lives: the frames print
// their statistics there.
class QuietStdout {
  public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, STDOUT_FILENO);
        close(null_fd);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

  private:
    int saved_ = -1;
};

// The same for the error stream.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, STDERR_FILENO);
        close(null_fd);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

// One frame of the demo scene turned by `angle` degrees.
void demo_frame(int frame, float angle) {
    RtColor sphere = {Color[0], Color[1], Color[2]};
    RtPoint from = {CameraFrom[0], CameraFrom[1], CameraFrom[2]};
    RtPoint to = {CameraTo[0], CameraTo[1], CameraTo[2]};
    RiFrameBegin(frame);
    PlaceCamera(from, to, 0.0f);
    RiWorldBegin();
    RiRotate(angle, 0.0f, 1.0f, 0.0f);
    Go();
    RiColor(sphere);
    RiTransformBegin();
    RiTranslate(0.0f, 0.5f, 0.0f);
    RiSphere(0.5f, -0.5f, 0.5f, 360.0f, RI_NULL);
    RiTransformEnd();
    RiWorldEnd();
    RiFrameEnd();
}

// The demo's options, camera and light, with the RIB echo going nowhere.
class DemoScene {
  public:
    DemoScene() {
        RiBegin("/dev/null");
        RiShadingRate(20.0f);
        RiFormat(800, 600, -1.0f);
        RiTransformBegin();
        RtLightHandle light = RiLightSource("distantlight", RI_NULL);
        RiTransformEnd();
        RiIlluminate(light, 1);
        RiCropWindow(0.0f, 1.0f, 0.0f, 1.0f);
        FrameCamera2(800.0f, 800.0f, 600.0f);
        RiClipping(0.001f, 1e38f);
    }
    ~DemoScene() { RiEnd(); }
    DemoScene(const DemoScene&) = delete;
    DemoScene& operator=(const DemoScene&) = delete;
};

double seconds_of(void (*render)(int), int frame) {
    const auto start = std::chrono::steady_clock::now();
    render(frame);
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
    return d.count();
}

void outline_frame(int frame) {
    Render_set_filled(false);
    demo_frame(frame, Demo_frame_angle(frame));
}

void filled_frame(int frame) {
    Render_set_filled(true);
    demo_frame(frame, Demo_frame_angle(frame));
    Render_set_filled(false);
}

void BM_DemoFrame(benchmark::State& state, void (*render)(int)) {
    QuietStdout quiet;
    DemoScene scene;
    int frame = 0;
    for (auto _ : state) {
        render(frame);
        frame = (frame + 1) % 25;
    }
}
BENCHMARK_CAPTURE(BM_DemoFrame, outline, outline_frame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DemoFrame, filled, filled_frame)->Unit(benchmark::kMillisecond);

// One sphere of radius 1 in the demo's view at shading rate 0.25, 800 x 600:
// large enough on the screen that both dicing counts reach 1024, where they
// are held (a grid maximum of 256 and counts of at most 4 times it), so every
// frame renders 1024 x 1024 micropolygons, diced in parts of grid x grid.
void sphere_frame(bool filled, uint32_t grid) {
    RtPoint from = {CameraFrom[0], CameraFrom[1], CameraFrom[2]};
    RtPoint to = {CameraTo[0], CameraTo[1], CameraTo[2]};
    RtColor colour = {Color[0], Color[1], Color[2]};
    Render_set_filled(filled);
    Render_set_max_dice(256);
    Render_set_grid_dice(grid);
    RiFrameBegin(0);
    PlaceCamera(from, to, 0.0f);
    RiWorldBegin();
    RiShadingRate(0.25f);
    RiColor(colour);
    RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
    RiWorldEnd();
    RiFrameEnd();
    Render_set_max_dice(0);
    Render_set_grid_dice(0);
    Render_set_filled(false);
}

constexpr double kSphereMicropolygons = 1024.0 * 1024.0;

// The 1024 x 1024 micropolygons as one grid.
void BM_SphereFrame(benchmark::State& state, bool filled) {
    QuietStdout quiet;
    // the dicing clamp reports itself on the error stream once a frame
    QuietStderr quiet_err;
    DemoScene scene;
    for (auto _ : state) {
        sphere_frame(filled, 1024);
    }
    state.counters["micropolygons_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSphereMicropolygons,
                           benchmark::Counter::kIsRate);
    state.SetLabel(goal_rate("micropolygons_per_s", filled ? 20e6 : 40e6));
}
BENCHMARK_CAPTURE(BM_SphereFrame, outline, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SphereFrame, filled, true)->Unit(benchmark::kMillisecond);

// A "Vm...:" figure of /proc/self/status in bytes, -1 when it cannot be read.
double status_bytes(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) {
        return -1.0;
    }
    char line[256];
    double bytes = -1.0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, field, n) == 0) {
            bytes = std::atof(line + n) * 1024.0;
            break;
        }
    }
    std::fclose(f);
    return bytes;
}

// The peak resident bytes one filled frame adds, measured in a child
// process whose free heap blocks are first handed back and whose peak is
// reset, so that nothing earlier counts; 0 when it cannot be measured.
double frame_peak_bytes(void (*frame)(bool, uint32_t), uint32_t grid) {
    const pid_t child = fork();
    if (child == 0) {
        malloc_trim(0);
        FILE* clear = std::fopen("/proc/self/clear_refs", "w");
        if (clear == nullptr || std::fputs("5", clear) < 0 || std::fclose(clear) != 0) {
            _exit(0);
        }
        const double before = status_bytes("VmRSS:");
        frame(true, grid);
        const double peak = status_bytes("VmHWM:");
        if (before < 0.0 || peak < 0.0) {
            _exit(0);
        }
        // the figure goes back as the exit status, in MiB
        const double mib = (peak - before) / 1048576.0;
        _exit(mib < 0.0 ? 0 : (mib > 250.0 ? 250 : static_cast<int>(mib + 1.0)));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return 0.0;
    }
    return static_cast<double>(WEXITSTATUS(status)) * 1048576.0;
}

// A filled frame of 1024 x 1024 micropolygons in parts of grid x grid: the
// rate, and the peak memory of a frame, which must stay under 32 MiB with
// parts of at most 128 (a whole 1024 x 1024 grid takes over 100 MiB).
void frame_parts(benchmark::State& state, void (*frame)(bool, uint32_t)) {
    const uint32_t grid = static_cast<uint32_t>(state.range(0));
    QuietStdout quiet;
    QuietStderr quiet_err;
    DemoScene scene;
    for (auto _ : state) {
        frame(true, grid);
    }
    state.counters["micropolygons_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSphereMicropolygons,
                           benchmark::Counter::kIsRate);
    const double peak = frame_peak_bytes(frame, grid);
    state.counters["peak_MiB"] = peak / 1048576.0;
    if (grid <= RENDER_GRID_DICE && !(peak > 0.0 && peak < 32.0 * 1048576.0)) {
        state.SkipWithError("peak memory of the frame not under 32 MiB");
    }
}

void BM_SphereFrameParts(benchmark::State& state) {
    frame_parts(state, sphere_frame);
}
BENCHMARK(BM_SphereFrameParts)->Arg(1024)->Arg(128)->Arg(64)->Unit(benchmark::kMillisecond);

// The quadrics' counterpart: a cylinder of radius 1 and height 2 upright in
// the demo's view at shading rate 0.25, both counts held at 1024 as the
// sphere's, so every frame renders 1024 x 1024 micropolygons in parts of
// grid x grid.
void cylinder_frame(bool filled, uint32_t grid) {
    RtPoint from = {CameraFrom[0], CameraFrom[1], CameraFrom[2]};
    RtPoint to = {CameraTo[0], CameraTo[1], CameraTo[2]};
    RtColor colour = {Color[0], Color[1], Color[2]};
    Render_set_filled(filled);
    Render_set_max_dice(256);
    Render_set_grid_dice(grid);
    RiFrameBegin(0);
    PlaceCamera(from, to, 0.0f);
    RiWorldBegin();
    RiShadingRate(0.25f);
    RiColor(colour);
    RiRotate(90.0f, 1.0f, 0.0f, 0.0f);
    RiCylinder(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
    RiWorldEnd();
    RiFrameEnd();
    Render_set_max_dice(0);
    Render_set_grid_dice(0);
    Render_set_filled(false);
}

void BM_CylinderFrameParts(benchmark::State& state) {
    frame_parts(state, cylinder_frame);
}
BENCHMARK(BM_CylinderFrameParts)->Arg(1024)->Arg(128)->Arg(64)->Unit(benchmark::kMillisecond);

// Both modes on the same frames, alternating: the ratio is what to compare
// across machines.
void BM_DemoFrameFilledOverOutline(benchmark::State& state) {
    QuietStdout quiet;
    DemoScene scene;
    double outline = 0.0;
    double filled = 0.0;
    int frame = 0;
    for (auto _ : state) {
        outline += seconds_of(outline_frame, frame);
        filled += seconds_of(filled_frame, frame);
        frame = (frame + 1) % 25;
    }
    state.counters["filled_over_outline"] = filled / outline;
}
BENCHMARK(BM_DemoFrameFilledOverOutline)->Unit(benchmark::kMillisecond);

// A bicubic patch filling most of a 512 x 512 image, diced n x n.
class GridBench {
  public:
    GridBench() : pixels_(512u * 512u) {
        image_ = Image{512, 512, 512u * 512u, 4, pixels_.data()};
        SampleBuffer_init(&samples_, 512, 512);
        for (auto& m : xform_.matrix) {
            IdentityMatrix(&m);
        }
        IdentityMatrix(&object_);
        gstate_.xform = &xform_;
        attr_ = AttributeRecord{{0.9f, 0.9f, 0.5f}, 1.0f, RiBezierBasis, RiBezierBasis, 3, 3, 2};
        ctx_ =
            RenderContext{&image_, 1.0f, 1.0f, 2.0f, 2.0f, &gstate_, nullptr, &samples_, nullptr};
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                const float bulge = (i == 1 || i == 2) && (j == 1 || j == 2) ? 0.5f : 0.0f;
                ctrl_[4 * j + i] = {static_cast<float>(i) / 3.0f - 0.5f,
                                    static_cast<float>(j) / 3.0f - 0.5f, 2.0f - bulge};
            }
        }
    }
    void dice(Object* obj, uint32_t n) {
        Patch_init(obj, 0, RI_BICUBIC);
        VarSet(VarListDeclare(&obj->vars, "P", "vertex", "point"), ctrl_, 16);
        obj->xform = &object_;
        obj->attr = &attr_;
        Patch_dice(obj, n, n);
    }
    ~GridBench() { SampleBuffer_free(&samples_); }
    GridBench(const GridBench&) = delete;
    GridBench& operator=(const GridBench&) = delete;
    // A fresh buffer with every row made and cleared, outside the timed part as
    // before the buffer made its rows on first write: the rasteriser's figure
    // stays the rasteriser's own.
    void clear_samples() {
        SampleBuffer_free(&samples_);
        SampleBuffer_init(&samples_, 512, 512);
        for (uint32_t y = 0; y < 512; ++y) {
            SampleBuffer_span(&samples_, y, 0, 511);
        }
    }
    const RenderContext* ctx() const { return &ctx_; }

  private:
    std::vector<uint32_t> pixels_;
    SampleBuffer samples_{};
    Image image_{};
    TransformRecord xform_{};
    Matrix object_{};
    GraphicsState gstate_{};
    AttributeRecord attr_{};
    RenderContext ctx_{};
    Point ctrl_[16]{};
};

void set_rate(benchmark::State& state, uint32_t n) {
    state.counters["micropolygons_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * n * n, benchmark::Counter::kIsRate);
}

void BM_DicePatch(benchmark::State& state) {
    GridBench bench;
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        Object obj{};
        bench.dice(&obj, n);
        benchmark::DoNotOptimize(obj.grid);
        Patch_free(&obj);
    }
    set_rate(state, n);
}
BENCHMARK(BM_DicePatch)->Arg(32)->Arg(128);

void BM_RasteriseGrid(benchmark::State& state, bool filled) {
    GridBench bench;
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Object obj{};
        bench.dice(&obj, n);
        if (filled) {
            bench.clear_samples();
        }
        state.ResumeTiming();
        if (filled) {
            RenderGridPatchesFilled(bench.ctx(), &obj);
        } else {
            RenderGridPatches(bench.ctx(), &obj);
        }
        state.PauseTiming();
        Patch_free(&obj);
        state.ResumeTiming();
    }
    set_rate(state, n);
}
BENCHMARK_CAPTURE(BM_RasteriseGrid, outline, false)->Arg(32)->Arg(128);
BENCHMARK_CAPTURE(BM_RasteriseGrid, filled, true)->Arg(32)->Arg(128);

} // namespace
