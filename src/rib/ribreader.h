// RIB reader: parses the ASCII form of RIB and makes the array-form Ri call
// of every request the system implements. Parameter lists are typed by the
// declarations (the standard variables, Declare requests and inline
// declarations such as "uniform float Kd") and must hold as many values as
// the Ri call takes. Standard requests the system lacks are skipped with one
// warning per name. Every problem is one "FILE:LINE:COL: message" line on the
// diagnostics stream; reading resumes at the next request.
//
// The reader holds one request at a time, within the limits below; a request
// beyond them is reported and skipped.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

inline constexpr uint32_t RIB_MAX_VALUES = 1u << 21;   // numbers in one request
inline constexpr uint32_t RIB_MAX_STRINGS = 1u << 16;  // strings in one request
inline constexpr uint32_t RIB_MAX_TEXT = 1u << 20;     // bytes of those strings
inline constexpr uint32_t RIB_MAX_DECLARATIONS = 1024; // declared names
inline constexpr uint32_t RIB_MAX_NESTING = 64;       // attribute blocks whose Basis steps are kept
inline constexpr uint32_t RIB_MAX_LIGHTS = 4096;      // light numbers in use
inline constexpr uint32_t RIB_MAX_BASES = 1024;       // Basis requests with matrices
inline constexpr int32_t RIB_MAX_RESOLUTION = 8192;   // Format, each direction
inline constexpr float RIB_MAX_FILTER_WIDTH = 16.0f;  // PixelFilter, pixels each way
inline constexpr uint32_t RIB_MAX_ARCHIVES = 32;      // archives read one inside another
inline constexpr uint32_t RIB_MAX_OBJECTS = 1u << 16; // ObjectBegin handles
inline constexpr uint32_t RIB_MAX_OBJECT_VALUES = 1u << 23; // numbers all objects keep
inline constexpr uint32_t RIB_MAX_REPLAYED = 1u << 22;      // requests made from instances
inline constexpr uint32_t RIB_MAX_ERRORS = 100;             // reading stops after these

struct RibReadResult {
    uint32_t errors;
    uint32_t warnings;
    int read_error; // errno of a read of the input that failed part-way, else 0
};

struct RibTarget;

// How ReadArchive opens a file (for reading, binary); fopen unless set. A
// null function restores fopen.
void RibReader_set_open(FILE* (*open)(const char* path, void* ctx), void* ctx);

// Only frames whose FrameBegin numbers lie in first..last reach the target;
// the others are read and checked (their declarations still reach it). All
// frames unless set.
void RibReader_set_frame_range(int32_t first, int32_t last);

// How ReadArchive opens a file (for reading, binary); fopen unless set. A
// null function restores fopen.
void RibReader_set_open(FILE* (*open)(const char* path, void* ctx), void* ctx);

// Only frames whose FrameBegin numbers lie in first..last reach the target;
// the others are read and checked (their declarations still reach it). All
// frames unless set.
void RibReader_set_frame_range(int32_t first, int32_t last);

// Reads `in` to its end; `name` names it in messages. Every request that
// passes its checks goes to `target` (RibTarget_ri() for the Ri calls, which
// need an active RiBegin that the caller makes; RibTarget_checker() or null
// to check the text only).
RibReadResult RibReader_read_file(FILE* in, const char* name, FILE* diag, RibTarget* target);
RibReadResult RibReader_read_memory(const char* data, size_t size, const char* name, FILE* diag,
                                    RibTarget* target);
