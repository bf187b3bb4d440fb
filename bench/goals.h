// The goals the figures are held to, shown in each benchmark's label so that
// `make bench` prints them beside the figures.
#pragma once

#include <cstdio>
#include <string>

// "NAME at most GOAL (met)" for a figure the benchmark computed itself.
inline std::string goal_at_most(const char* name, double value, double goal) {
    char text[128];
    std::snprintf(text, sizeof text, "%s at most %g (%s)", name, goal,
                  value <= goal ? "met" : "not met");
    return text;
}

// A rate counter is divided by the time after the benchmark returns, so its
// label gives the goal alone.
inline std::string goal_rate(const char* name, double goal) {
    char text[128];
    std::snprintf(text, sizeof text, "goal: %s at least %g M", name, goal / 1e6);
    return text;
}
