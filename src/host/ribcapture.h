// Host only: the Ri calls as a RIB reader target that catches what each
// request's calls write on the error stream, so that the reader reports it at
// the request's place (and counts the calls' errors). The standard error
// stream is swapped for a memory stream while a request runs.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include "rib/ribtarget.h"

struct RibCapturingTarget : RibRiTarget {
    RibCapturingTarget() = default;
    RibCapturingTarget(const RibCapturingTarget&) = delete;
    RibCapturingTarget& operator=(const RibCapturingTarget&) = delete;
    ~RibCapturingTarget() { free(text_); }

    void request_begin() override {
        free(text_);
        text_ = nullptr;
        size_ = 0;
        fflush(stderr);
        mem_ = open_memstream(&text_, &size_);
        if (mem_ != nullptr) {
            saved_ = stderr;
            stderr = mem_;
        }
    }

    const char* request_end() override {
        if (mem_ == nullptr)
            return nullptr;
        stderr = saved_;
        fclose(mem_);
        mem_ = nullptr;
        return text_;
    }

  private:
    FILE* mem_ = nullptr;
    FILE* saved_ = nullptr;
    char* text_ = nullptr;
    size_t size_ = 0;
};
