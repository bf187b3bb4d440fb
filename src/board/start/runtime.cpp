// The C++ runtime pieces a freestanding board image needs, and the C entry
// points the start-up assembly calls into the board runtime.
#include <stddef.h>
#include <stdlib.h>

#include <new>

#include "board/syscalls.h"
#include "board/xcpt.h"

extern "C" {

// one module, never unloaded: the handle the compiler passes to __cxa_atexit
void* __dso_handle = &__dso_handle;

// a call through a pure virtual function is a fault of the program
void __cxa_pure_virtual() {
    abort();
}

// newlib's init and fini arrays also call these; nothing else needs them
void _init() {}
void _fini() {}

// the library's process environment, empty on the board
char* board_environ[1] = {nullptr};
char** environ = board_environ;

extern void (*__preinit_array_start[])();
extern void (*__preinit_array_end[])();
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();

// the static constructors, in the order the linker laid them out
void _board_init_array() {
    for (void (**f)() = __preinit_array_start; f != __preinit_array_end; ++f) {
        (*f)();
    }
    _init();
    for (void (**f)() = __init_array_start; f != __init_array_end; ++f) {
        (*f)();
    }
}

void _board_libsys_init() {
    board::libsys_init();
}

void _board_xcpt_deliver(board::xcpt_frame* frame) {
    board::_xcpt_deliver(frame);
}

} // extern "C"

// operator new on the runtime's malloc. There are no exceptions: a request
// that cannot be met ends the program instead of returning null.
namespace {

void* allocate(size_t size) {
    void* p = malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        abort();
    }
    return p;
}

} // namespace

void* operator new(size_t size) {
    return allocate(size);
}
void* operator new[](size_t size) {
    return allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept {
    free(p);
}
void operator delete[](void* p) noexcept {
    free(p);
}
void operator delete(void* p, size_t) noexcept {
    free(p);
}
void operator delete[](void* p, size_t) noexcept {
    free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    free(p);
}
