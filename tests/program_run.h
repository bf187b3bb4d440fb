// Runs a program for the tests that start the system's programs: in a folder
// of its own, standard output and error captured, exit status returned.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct RunResult {
    int status = -1; // exit status, -1 when the program did not end normally
    std::string out;
    std::string err;
};

// The bytes of a file, "" when it cannot be read.
inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes `bytes` as the whole file, making the folders it lies in.
inline void write_file(const std::string& path, const std::string& bytes) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    std::ofstream(path, std::ios::binary) << bytes;
}

// The exit status of `command` run by the shell, -1 when it did not end
// normally.
inline int shell_status(const std::string& command) {
    const int rc = system(command.c_str());
    return rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// What `command` run by the shell writes to its standard output, "" when it
// cannot be started.
inline std::string shell_output(const std::string& command) {
    std::string text;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, f) != nullptr) {
            text += buf;
        }
        pclose(f);
    }
    return text;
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
    RunResult r;
    r.status =
        shell_status("cd " + shell_quoted(dir) + " && " + command + " > stdout.txt 2> stderr.txt");
    r.out = read_file(dir + "/stdout.txt");
    r.err = read_file(dir + "/stderr.txt");
    return r;
}

inline bool file_exists(const std::string& path) {
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}
