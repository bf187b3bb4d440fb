// RIB input on the host: gzip through zlib behind a stdio stream.
#include "host/ribinput.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <zlib.h>

namespace host {
namespace {

// Turns a FILE holding plain text or gzip data into one readable stdio stream. rib_stream reads
// two bytes to tell the kind and keeps them in head; source_read then picks read_plain or
// read_gzip, and both use up head before reading raw further, so raw need not be seekable. The
// Source is the stream's cookie and owns raw: closing the stream reaches source_close, which
// releases both.
struct Source {
    FILE* raw;
    bool gzip;
    // the bytes read to tell the kind, served first when the text is plain
    unsigned char head[2];
    size_t head_len, head_pos;
    z_stream zs;
    bool zs_ready, ended;
    unsigned char in[16384];
};

ssize_t read_plain(Source* s, char* buf, size_t size) {
    size_t n = 0;
    while (n < size && s->head_pos < s->head_len)
        buf[n++] = static_cast<char>(s->head[s->head_pos++]);
    if (n < size)
        n += fread(buf + n, 1, size - n, s->raw);
    // Bytes already gathered are returned first; raw's error flag stays set, so a later call that
    // gathers nothing reports it.
    if (n == 0 && ferror(s->raw)) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(n);
}

ssize_t read_gzip(Source* s, char* buf, size_t size) {
    z_stream& zs = s->zs;
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = static_cast<uInt>(size > (1u << 30) ? (1u << 30) : size);
    const uInt wanted = zs.avail_out;
    // Loops until at least one byte comes out, because a return of 0 means end of file to stdio,
    // and a gzip header or an empty member yields no output.
    while (zs.avail_out == wanted && !s->ended) {
        if (zs.avail_in == 0) {
            size_t n = 0;
            while (s->head_pos < s->head_len)
                s->in[n++] = s->head[s->head_pos++];
            n += fread(s->in + n, 1, sizeof s->in - n, s->raw);
            if (n == 0) {
                // the file ends inside the compressed stream
                errno = EIO;
                return -1;
            }
            zs.next_in = s->in;
            zs.avail_in = static_cast<uInt>(n);
        }
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            // another member may follow (files joined with cat)
            int c = zs.avail_in > 0 ? zs.next_in[0] : getc(s->raw);
            if (c == EOF) {
                s->ended = true;
            } else {
                // getc consumed the byte, so it goes back in as the next member's first input; a
                // byte only peeked at in the buffer is still there.
                if (zs.avail_in == 0) {
                    s->in[0] = static_cast<unsigned char>(c);
                    zs.next_in = s->in;
                    zs.avail_in = 1;
                }
                inflateReset(&zs);
            }
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            errno = EIO;
            return -1;
        }
    }
    return static_cast<ssize_t>(wanted - zs.avail_out);
}

ssize_t source_read(void* cookie, char* buf, size_t size) {
    Source* s = static_cast<Source*>(cookie);
    return s->gzip ? read_gzip(s, buf, size) : read_plain(s, buf, size);
}

int source_close(void* cookie) {
    Source* s = static_cast<Source*>(cookie);
    if (s->zs_ready)
        inflateEnd(&s->zs);
    const int rc = fclose(s->raw);
    free(s);
    return rc;
}

} // namespace

FILE* rib_stream(FILE* raw) {
    if (raw == nullptr)
        return nullptr;
    // The zeroed memory matters: null zalloc and zfree select zlib's own allocator, avail_in 0
    // forces the first refill, and zs_ready stays false for plain text.
    Source* s = static_cast<Source*>(calloc(1, sizeof(Source)));
    if (s == nullptr) {
        fclose(raw);
        return nullptr;
    }
    s->raw = raw;
    s->head_len = fread(s->head, 1, 2, raw);
    // An empty or one-byte file leaves head_len below 2 and counts as plain.
    s->gzip = s->head_len == 2 && s->head[0] == 0x1f && s->head[1] == 0x8b;
    if (s->gzip) {
        // a gzip header (16) over the largest window (15)
        if (inflateInit2(&s->zs, 16 + MAX_WBITS) != Z_OK) {
            fclose(raw);
            free(s);
            return nullptr;
        }
        s->zs_ready = true;
    }
    cookie_io_functions_t io{};
    io.read = source_read;
    io.close = source_close;
    FILE* f = fopencookie(s, "rb", io);
    if (f == nullptr)
        source_close(s);
    return f;
}

FILE* rib_open(const char* path, void*) {
    FILE* raw = fopen(path, "rb");
    if (raw == nullptr)
        return nullptr;
    return rib_stream(raw);
}

} // namespace host
