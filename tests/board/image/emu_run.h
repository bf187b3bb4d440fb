// Runs a program for the board-image tests: input from a file, standard
// output and error captured, exit status returned.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

struct RunResult {
    int status = -1; // exit status, -1 when the program did not end normally
    std::string out;
    std::string err;
};

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

// A fresh folder below the system's temporary folder.
inline std::string make_temp_dir() {
    char pattern[] = "/tmp/microreyes-board-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir != nullptr ? dir : "";
}

// Runs `command` (already quoted) with stdout and stderr to files in dir.
inline RunResult run_in(const std::string& dir, const std::string& command) {
    const std::string out = dir + "/stdout";
    const std::string err = dir + "/stderr";
    const int rc =
        system((command + " > " + shell_quoted(out) + " 2> " + shell_quoted(err)).c_str());
    RunResult r;
    r.status = rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

inline bool file_exists(const std::string& path) {
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}
