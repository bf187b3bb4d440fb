// The whole demo against the buffer-only yardstick program, run side by side
// (alternating, in one benchmark) so the ratios hold on a busy machine: the
// demo without files, with --filled, and with --frames, each over the
// yardstick's processor time.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "goals.h"

#ifndef MICROREYES_DEMO_LAUNCHER
#error "MICROREYES_DEMO_LAUNCHER must name the launcher program"
#endif
#ifndef MICROREYES_BUFFER_BASELINE
#error "MICROREYES_BUFFER_BASELINE must name the yardstick program"
#endif

extern char** environ;

namespace {

// Runs the program with its output discarded; returns the processor time
// (user and system) it took, or a negative value when it failed.
double child_seconds(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1.0;
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1.0;
    }
    const auto secs = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return secs(usage.ru_utime) + secs(usage.ru_stime);
}

void BM_DemoOverBufferBaseline(benchmark::State& state) {
    char tmpl[] = "/tmp/microreyes-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string frames = std::string(tmpl) + "/frames";
    double baseline = 0.0, demo = 0.0, filled = 0.0, with_frames = 0.0;
    for (auto _ : state) {
        const double b = child_seconds({MICROREYES_BUFFER_BASELINE});
        const double d = child_seconds({MICROREYES_DEMO_LAUNCHER});
        const double f = child_seconds({MICROREYES_DEMO_LAUNCHER, "--filled"});
        const double p = child_seconds({MICROREYES_DEMO_LAUNCHER, "--frames", frames});
        if (b <= 0.0 || d < 0.0 || f < 0.0 || p < 0.0) {
            state.SkipWithError("a program failed");
            break;
        }
        baseline += b;
        demo += d;
        filled += f;
        with_frames += p;
    }
    std::filesystem::remove_all(tmpl);
    if (baseline > 0.0) {
        const double n = static_cast<double>(state.iterations());
        state.counters["baseline_s"] = baseline / n;
        state.counters["demo_over_baseline"] = demo / baseline;
        state.counters["filled_over_baseline"] = filled / baseline;
        state.counters["frames_over_baseline"] = with_frames / baseline;
        state.SetLabel(goal_at_most("demo", demo / baseline, 0.06) + ", " +
                       goal_at_most("filled", filled / baseline, 0.12) + ", " +
                       goal_at_most("frames", with_frames / baseline, 0.5));
    }
}
BENCHMARK(BM_DemoOverBufferBaseline)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
