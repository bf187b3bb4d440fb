// The board image's system-call layer under the runtime library's own names
// (newlib calls these); on the host they stay in namespace board and never
// replace the host C library's.
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/times.h>
#include <time.h>

#include "board/syscalls.h"

// The runtime library's system-call layer under its own names.
extern "C" {
int read(int fd, void* buffer, int count) {
    return board::read(fd, buffer, count);
}
int write(int fd, const void* data, int count) {
    return board::write(fd, data, count);
}
int open(const char* name, int flags, int mode) {
    return board::open(name, flags, mode);
}
int close(int fd) {
    return board::close(fd);
}
int lseek(int fd, int offset, int whence) {
    return board::lseek(fd, offset, whence);
}
int fstat(int fd, struct stat* st) {
    return board::fstat(fd, st);
}
int isatty(int fd) {
    return board::isatty(fd);
}
int getpid() {
    return board::getpid();
}
int kill(int pid, int sig) {
    return board::kill(pid, sig);
}
int link(const char* existing, const char* name) {
    return board::link(existing, name);
}
int unlink(const char* name) {
    return board::unlink(name);
}
void* sbrk(int increment) {
    return board::sbrk(increment);
}
clock_t times(struct tms* buffer) {
    return board::times(buffer);
}
int getrusage(int who, struct rusage* usage) {
    return board::getrusage(who, usage);
}
int gettimeofday(struct timeval* tv, void* tz) {
    return board::gettimeofday(tv, tz);
}
int settimeofday(const struct timeval* tv, const struct timezone* tz) {
    return board::settimeofday(tv, tz);
}
unsigned int sleep(unsigned int n) {
    return board::sleep(n);
}
void _exit(int status) {
    board::_exit(status);
}
}
