// What every host program shares: the input check, the output check and the
// orderly end on a signal.
#include "host/tool.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <utility>

namespace sim {
namespace {

struct Watcher {
    const char* program = nullptr;
    std::function<void()> on_interrupt;
    // never destroyed while it runs: a program may end without unwatching,
    // and the thread ends with the process
    std::thread* thread = nullptr;
    sigset_t signals{};
    sigset_t saved_mask{};
    std::atomic<bool> done{false};
    FILE* also_flush = nullptr;
    bool active = false;
};

Watcher& watcher() {
    static Watcher w;
    return w;
}

const char* signal_name(int sig) {
    switch (sig) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

void watch(Watcher* w) {
    for (;;) {
        int sig = 0;
        if (sigwait(&w->signals, &sig) != 0)
            continue;
        if (w->done.load())
            return;
        std::lock_guard<std::mutex> hold(tool_files_lock());
        if (w->on_interrupt)
            w->on_interrupt();
        // the program's own streams one by one: flushing all of them would
        // wait for an input stream that the program is blocked reading
        if (w->also_flush != nullptr)
            fflush(w->also_flush);
        fflush(stdout);
        fflush(stderr);
        // straight to the error stream's descriptor: a program may have put
        // another stream in stderr's place for a while (the RIB renderer
        // catches the Ri calls' messages so)
        char line[160];
        const int n =
            snprintf(line, sizeof line, "%s: interrupted by %s\n", w->program, signal_name(sig));
        if (n > 0) {
            const ssize_t written = write(STDERR_FILENO, line, static_cast<size_t>(n));
            (void)written;
        }
        _exit(128 + sig);
    }
}

} // namespace

std::mutex& tool_files_lock() {
    static std::mutex m;
    return m;
}

bool tool_input_readable(const char* program, const char* path, uint64_t limit) {
    struct stat st {};
    if (stat(path, &st) != 0)
        return true;
    if (!S_ISREG(st.st_mode)) {
        fprintf(stderr, "%s: cannot read %s: not a regular file\n", program, path);
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > limit) {
        fprintf(stderr, "%s: cannot read %s: larger than the board's memory (%llu bytes)\n",
                program, path, static_cast<unsigned long long>(limit));
        return false;
    }
    return true;
}

bool tool_output_ok(const char* program) {
    // a write that failed before the flush left no errno behind: an I/O error
    errno = 0;
    const bool out_failed = fflush(stdout) != 0 || ferror(stdout) != 0;
    const int out_errno = errno != 0 ? errno : EIO;
    errno = 0;
    const bool err_failed = fflush(stderr) != 0 || ferror(stderr) != 0;
    const int err_errno = errno != 0 ? errno : EIO;
    if (!out_failed && !err_failed)
        return true;
    fprintf(stderr, "%s: cannot write output: %s\n", program,
            strerror(out_failed ? out_errno : err_errno));
    return false;
}

void tool_watch_signals(const char* program, std::function<void()> on_interrupt) {
    Watcher& w = watcher();
    if (w.active)
        tool_unwatch_signals();
    w.program = program;
    w.on_interrupt = std::move(on_interrupt);
    w.done = false;
    sigemptyset(&w.signals);
    sigaddset(&w.signals, SIGINT);
    sigaddset(&w.signals, SIGTERM);
    sigaddset(&w.signals, SIGHUP);
    // blocked here, and so in the thread made next, which takes them
    pthread_sigmask(SIG_BLOCK, &w.signals, &w.saved_mask);
    w.thread = new std::thread(watch, &w);
    w.active = true;
}

void tool_flush_on_interrupt(FILE* stream) {
    std::lock_guard<std::mutex> hold(tool_files_lock());
    watcher().also_flush = stream;
}

void tool_unwatch_signals() {
    Watcher& w = watcher();
    if (!w.active)
        return;
    w.done = true;
    pthread_kill(w.thread->native_handle(), SIGHUP);
    w.thread->join();
    delete w.thread;
    w.thread = nullptr;
    w.active = false;
    w.on_interrupt = nullptr;
    w.also_flush = nullptr;
    pthread_sigmask(SIG_SETMASK, &w.saved_mask, nullptr);
}

} // namespace sim
