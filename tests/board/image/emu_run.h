// Runs board programs on microreyes-emu for the board-image tests: why a run
// cannot be made, a run with prepared serial input, and a fixture that gives
// each test a fresh folder for it.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <utility>

#include "../../program_run.h"

// Why `image` cannot be run on the emulator `emu`, "" when it can.
inline std::string emu_run_missing(const std::string& emu, const std::string& image) {
    if (!file_exists(emu)) {
        return "microreyes-emu is not built";
    }
    if (!file_exists(image)) {
        return image + " is missing: build it with make board";
    }
    return "";
}

// Runs `image` in `dir` with `input` (written to dir/input) on serial port
// 0's receiver, stopped with status 3 after `max_instructions`. A run whose
// input cannot be written has status -1 and says so in `err`.
inline RunResult emu_run_with_input(const std::string& dir, const std::string& emu,
                                    const std::string& image, const std::string& input,
                                    uint64_t max_instructions) {
    const std::string in = dir + "/input";
    FILE* f = fopen(in.c_str(), "wb");
    bool written = f != nullptr && fwrite(input.data(), 1, input.size(), f) == input.size();
    if (f != nullptr && fclose(f) != 0) {
        written = false;
    }
    if (!written) {
        RunResult r;
        r.err = "cannot write " + in;
        return r;
    }
    return run_in(dir, shell_quoted(emu) + " " + shell_quoted(image) + " --input " +
                           shell_quoted(in) + " --max-instructions " +
                           std::to_string(max_instructions));
}

// A test of one board program: skipped where the emulator or the image is
// missing, with a folder of its own that is removed afterwards.
class EmuProgramTest : public testing::Test {
  protected:
    EmuProgramTest(std::string emu, std::string image)
        : emu_(std::move(emu)), image_(std::move(image)) {}

    void SetUp() override {
        const std::string missing = emu_run_missing(emu_, image_);
        if (!missing.empty()) {
            GTEST_SKIP() << missing;
        }
        dir_ = make_temp_dir();
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        if (!dir_.empty()) {
            system(("rm -rf " + shell_quoted(dir_)).c_str());
        }
    }

    RunResult run_with_input(const std::string& input, uint64_t max_instructions) {
        RunResult r = emu_run_with_input(dir_, emu_, image_, input, max_instructions);
        EXPECT_NE(r.status, -1) << r.err;
        return r;
    }

    std::string emu_, image_, dir_;
};
