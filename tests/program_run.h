// Runs a program for the tests that start the system's programs: in a folder
// of its own, standard output and error captured, exit status returned.
#pragma once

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

// `s` as one word of the shell, whatever it holds.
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

// A fresh folder below the system's temporary folder, "" when none can be made.
inline std::string make_temp_dir() {
    char pattern[] = "/tmp/microreyes-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir != nullptr ? dir : "";
}

// Runs `command` (already quoted) in `dir`, with its standard output and error
// to files there (stdout.txt, stderr.txt).
inline RunResult run_in(const std::string& dir, const std::string& command) {
    const int rc = system(
        ("cd " + shell_quoted(dir) + " && " + command + " > stdout.txt 2> stderr.txt").c_str());
    RunResult r;
    r.status = rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = read_file(dir + "/stdout.txt");
    r.err = read_file(dir + "/stderr.txt");
    return r;
}

inline bool file_exists(const std::string& path) {
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}
