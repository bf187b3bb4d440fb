// Test fixture for the Ri calls: each test runs its own job on the global
// engine, with the RIB echo going to a file of its own, and leaves the engine
// as a fresh program would have it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ri.h"
#include "ri/engine.h"
#include "scene/object.h"

class RiJob : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static uint32_t Level() { return Engine_context_get(&engine, CONTEXT_SLOT_LEVEL); }
    static uint32_t Block() { return Engine_context_get(&engine, CONTEXT_SLOT_BLOCK); }

    std::string RibPath() const {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(t->test_suite_name()) + "_" + t->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        return ::testing::TempDir() + "microreyes_" + name + "_" + std::to_string(getpid()) +
               ".rib";
    }

    // A job whose RIB text goes to this test's file.
    void Begin() {
        path_ = RibPath();
        RiBegin(path_.c_str());
        ASSERT_NE(engine.rib_out, nullptr);
    }

    // The RIB text written so far.
    std::string Rib() {
        if (engine.rib_out != nullptr)
            std::fflush(engine.rib_out);
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Ends any job, closes its file, releases the lights (which no Ri call
    // ever releases) and clears the counters, which live across jobs.
    void Reset() {
        if (Level() != CONTEXT_NONE)
            RiEnd();
        if (engine.rib_out != nullptr && engine.rib_out != stderr)
            std::fclose(engine.rib_out);
        engine.rib_out = nullptr;
        for (LinkedList* n = LinkedList_find_first(engine.lights.objects); n != nullptr;
             n = n->next)
            Light_free(static_cast<Object*>(n->data));
        LinkedList_free(engine.lights.objects);
        engine.lights = Scene{};
        LinkedList_free(engine.world.objects);
        engine.world = Scene{};
        if (!path_.empty())
            std::remove(path_.c_str());
        path_.clear();
    }

    std::string path_;
};
