// Board emulator benchmarks: emulated instructions per second on one core,
// as the instruction count the emulator reports, for a simple compiled-style
// loop (a load, integer arithmetic, a compare and two branches with their
// delay slots over an array) and for the board image itself (the demo's
// start-up and first frames: the renderer's compiled code and its soft-float
// calls); the same loop as a Linux program on qemu-mips beside it (and as a
// bare board program on the emulator); and a loop that invalidates the
// instruction cache at every turn.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emu/elf.h"
#include "emu/emu.h"
#include "board/sim/sim.h"
#include "goals.h"

namespace {

// sums the words of 0x40008000..0x40010000 over and over
constexpr uint32_t LOOP[] = {
    0x3c0c4001, //         lui   t4, 0x4001        end of the array
    0x3c084000, // outer:  lui   t0, 0x4000
    0x35088000, //         ori   t0, t0, 0x8000    its start
    0x8d090000, // inner:  lw    t1, 0(t0)
    0x25080004, //         addiu t0, t0, 4
    0x01495021, //         addu  t2, t2, t1
    0x010c582b, //         sltu  t3, t0, t4
    0x1560fffb, //         bne   t3, zero, inner
    0x25ad0001, //         addiu t5, t5, 1         delay slot
    0x1000fff7, //         b     outer
    0x00000000, //         nop
};

// Each emulator benchmark runs with the blocks compiled to host code (the
// default) and, for comparison, in the threaded loop (`...Threaded`).
void emulated_loop(benchmark::State& state, bool compiled) {
    const auto per_run = static_cast<uint64_t>(state.range(0));
    sim::emu_compile_blocks(compiled);
    sim::emu_reset();
    sim::emu_add_image_range(sim::RAM_BASE, sim::RAM_BASE + sizeof LOOP);
    for (uint32_t i = 0; i < sizeof LOOP / 4; ++i) {
        sim::bus_write32(sim::RAM_BASE + 4 * i, LOOP[i]);
    }
    sim::emu_set_pc(sim::RAM_BASE);
    uint64_t done = 0;
    for (auto _ : state) {
        const uint64_t before = sim::emu_instructions();
        if (sim::emu_run(before + per_run) != sim::EmuStop::Limit) {
            state.SkipWithError("the loop ended");
            break;
        }
        done += sim::emu_instructions() - before;
    }
    benchmark::DoNotOptimize(sim::cpu().r[10]);
    state.counters["instructions_per_s"] =
        benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
    if (compiled) {
        state.SetLabel(goal_rate("instructions_per_s", 1e9));
    }
    sim::emu_compile_blocks(true);
    sim::reset();
}
void BM_EmulatedLoop(benchmark::State& state) {
    emulated_loop(state, true);
}
void BM_EmulatedLoopThreaded(benchmark::State& state) {
    emulated_loop(state, false);
}
BENCHMARK(BM_EmulatedLoop)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmulatedLoopThreaded)->Arg(10000000)->Unit(benchmark::kMillisecond);

// A loop that invalidates the whole instruction cache at every turn (the
// operation in the branch's delay slot): its cost is that of the pages that
// hold code, not of all of board memory.
void BM_InvalidateAllLoop(benchmark::State& state) {
    const uint32_t program[] = {
        0x1000ffff, // loop: b loop
        0x42000020, //       cache-invalidate-all (delay slot)
    };
    sim::emu_reset();
    sim::emu_add_image_range(sim::RAM_BASE, sim::RAM_BASE + sizeof program);
    for (uint32_t i = 0; i < sizeof program / 4; ++i) {
        sim::bus_write32(sim::RAM_BASE + 4 * i, program[i]);
    }
    sim::emu_set_pc(sim::RAM_BASE);
    uint64_t done = 0;
    for (auto _ : state) {
        const uint64_t before = sim::emu_instructions();
        if (sim::emu_run(before + 100000) != sim::EmuStop::Limit) {
            state.SkipWithError("the loop ended");
            break;
        }
        done += sim::emu_instructions() - before;
    }
    state.counters["instructions_per_s"] =
        benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
    sim::reset();
}
BENCHMARK(BM_InvalidateAllLoop)->Unit(benchmark::kMillisecond);

// The board image from its start, for a fixed number of instructions each
// time (100 M: the start-up and about three outline frames). Loading the
// image is not timed; compiling its blocks is.
void emulated_board_image(benchmark::State& state, bool compiled) {
    const std::string path = MICROREYES_BOARD_IMAGE;
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>()};
    sim::ElfImage image;
    std::string error;
    if (bytes.empty() || !sim::elf_parse(bytes, image, error)) {
        state.SkipWithError((path + " is missing or refused (make board)").c_str());
        return;
    }
    const auto per_run = static_cast<uint64_t>(state.range(0));
    sim::emu_compile_blocks(compiled);
    uint64_t done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sim::emu_reset();
        sim::elf_load(bytes, image);
        sim::emu_set_pc(image.entry);
        state.ResumeTiming();
        if (sim::emu_run(per_run) != sim::EmuStop::Limit) {
            state.SkipWithError("the board image ended before the instruction count");
            break;
        }
        done += sim::emu_instructions();
    }
    state.counters["instructions_per_s"] =
        benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
    if (compiled) {
        state.SetLabel(goal_rate("instructions_per_s", 600e6));
    }
    sim::emu_compile_blocks(true);
    sim::reset();
}
void BM_EmulatedBoardImage(benchmark::State& state) {
    emulated_board_image(state, true);
}
void BM_EmulatedBoardImageThreaded(benchmark::State& state) {
    emulated_board_image(state, false);
}
BENCHMARK(BM_EmulatedBoardImage)->Arg(100000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmulatedBoardImageThreaded)->Arg(100000000)->Unit(benchmark::kMillisecond);

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs an image on the board emulator to its end; the processor time, or a
// negative value when it did not end as `bare` says (the halt loop, or
// running off to the empty exception vector).
double emu_seconds(const std::vector<uint8_t>& bytes, bool bare, uint64_t& instructions) {
    sim::ElfImage image;
    std::string error;
    if (!sim::elf_parse(bytes, image, error)) {
        return -1;
    }
    sim::emu_reset();
    sim::elf_load(bytes, image);
    sim::emu_set_pc(image.entry);
    const double t0 = thread_seconds();
    const sim::EmuStop stop = sim::emu_run(UINT64_MAX);
    const double t = thread_seconds() - t0;
    instructions = sim::emu_instructions();
    const bool ok = stop == sim::EmuStop::Halted && sim::emu_ran_off_image() != bare &&
                    sim::emu_halt_status() == 0;
    return ok ? t : -1;
}

// The loop program (bench/qemu_loop.S, some 490 M instructions) on the board
// emulator and on qemu-mips, each timed in its own processor time (the
// machine may be busy): as the Linux program on both, and as the bare board
// program on the emulator (qemu-mips runs Linux programs only). qemu_x is how
// many times faster qemu-mips is on the Linux program, qemu_x_bare the same
// against the emulator on the bare program.
void BM_EmulatedLoopVsQemu(benchmark::State& state) {
    const std::string qemu = MICROREYES_QEMU_MIPS;
    const std::string path = MICROREYES_QEMU_LOOP;
    const std::string bare_path = MICROREYES_BARE_LOOP;
    if (qemu.empty()) {
        state.SkipWithError("qemu-mips is missing (Debian package qemu-user)");
        return;
    }
    if (path.empty() || bare_path.empty()) {
        state.SkipWithError("the MIPS assembler is missing (Debian package binutils-mips-linux-gnu)");
        return;
    }
    const std::vector<uint8_t> bytes = read_file(path);
    const std::vector<uint8_t> bare_bytes = read_file(bare_path);
    if (bytes.empty() || bare_bytes.empty()) {
        state.SkipWithError((path + " or " + bare_path + " is missing").c_str());
        return;
    }
    double emu_s = 0;
    double bare_s = 0;
    double qemu_s = 0;
    uint64_t done = 0;
    uint64_t bare_done = 0;
    for (auto _ : state) {
        uint64_t n = 0;
        const double t = emu_seconds(bytes, false, n);
        uint64_t bare_n = 0;
        const double bare_t = emu_seconds(bare_bytes, true, bare_n);
        if (t < 0 || bare_t < 0) {
            state.SkipWithError("the loop did not end at its exit");
            break;
        }
        emu_s += t;
        done += n;
        bare_s += bare_t;
        bare_done += bare_n;

        char* argv[] = {const_cast<char*>(qemu.c_str()), const_cast<char*>(path.c_str()), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, qemu.c_str(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("qemu-mips cannot be started");
            break;
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("qemu-mips failed on the loop");
            break;
        }
        qemu_s += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    if (emu_s > 0 && bare_s > 0 && qemu_s > 0) {
        const double emu_rate = static_cast<double>(done) / emu_s;
        const double bare_rate = static_cast<double>(bare_done) / bare_s;
        const double qemu_rate = static_cast<double>(done) / qemu_s;
        state.counters["emu_instructions_per_s"] = emu_rate;
        state.counters["emu_bare_instructions_per_s"] = bare_rate;
        state.counters["qemu_instructions_per_s"] = qemu_rate;
        state.counters["qemu_x"] = qemu_rate / emu_rate;
        state.counters["qemu_x_bare"] = qemu_rate / bare_rate;
        state.SetLabel(goal_at_most("qemu_x", qemu_rate / emu_rate, 3.0) + ", " +
                       goal_at_most("qemu_x_bare", qemu_rate / bare_rate, 3.0));
    }
    sim::reset();
}
BENCHMARK(BM_EmulatedLoopVsQemu)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
