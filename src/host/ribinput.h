// RIB input on the host: a file or the standard input, plain or compressed
// with gzip (told by its first two bytes, not by its name), as one stream
// the RIB reader reads.
#pragma once

#include <stdio.h>

namespace host {

// A stream of the text `raw` holds, which it takes over (closing the result
// closes raw). A gzip stream that turns out broken is a read error (EIO).
// Null, with raw closed, when no stream could be made.
FILE* rib_stream(FILE* raw);

// Opens a RIB file for reading through rib_stream; the form the reader's
// archives are opened with (RibReader_set_open).
FILE* rib_open(const char* path, void* ctx);

} // namespace host
