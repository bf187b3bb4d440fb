// A fresh simulated board and runtime for each test, on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/sim/sim.h"
#include "board/syscalls.h"

class BoardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::reset();
        board::libsys_clear_state();
        sim::timer_use_virtual();
    }
};

// What serial port 0 carries for a text whose line ends are "\n".
inline std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}
