// RIB lexer: splits the ASCII form of RIB into request names, numbers,
// strings and brackets, skipping blanks and comments, with the line and
// column of every token. Input comes from a stream or a memory block, read in
// chunks; a token never holds more than RIB_MAX_STRING bytes of text.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// longest string or name kept; longer ones are an error and are cut
inline constexpr uint32_t RIB_MAX_STRING = 4096;

enum RibTokenKind : uint8_t {
    RIB_TOKEN_END,    // end of input
    RIB_TOKEN_NAME,   // a request name: a letter, then letters, digits and '_'
    RIB_TOKEN_NUMBER, // integer or real
    RIB_TOKEN_STRING, // "text", escapes decoded
    RIB_TOKEN_OPEN,   // [
    RIB_TOKEN_CLOSE,  // ]
    RIB_TOKEN_ERROR,  // a malformed token; the message is in `text`
};

struct RibToken {
    RibTokenKind kind;
    bool integer;    // a number written as an integer (sign and digits only)
    uint32_t line;   // of the first character, from 1
    uint32_t col;    // from 1, counting bytes
    double number;   // the value, for integers and range checks
    float real;      // the value read straight as a float
    uint32_t length; // bytes of text, without the terminating zero
    char text[RIB_MAX_STRING + 1];
};

struct RibLexer {
    FILE* in;        // null when reading from memory
    const char* mem; // the memory block
    size_t mem_size;
    size_t mem_pos;
    char buf[4096];
    size_t buf_len;
    size_t buf_pos;
    bool eof;
    bool started;   // the first block was read (a byte-order mark skipped)
    int read_error; // errno of a read that failed, else 0
    uint32_t line;
    uint32_t col;
};

void RibLexer_init_file(RibLexer* lx, FILE* in);
void RibLexer_init_memory(RibLexer* lx, const char* data, size_t size);

// Reads the next token into `tok`. Errors (a stray character, an unterminated
// string, a number that does not parse or is out of range, a string longer
// than RIB_MAX_STRING) give RIB_TOKEN_ERROR; reading goes on after them. A
// byte of the binary encoding (0x80 and above outside strings and comments)
// is one error and the end of the input. A UTF-8 byte-order mark at the start
// is skipped.
void RibLexer_next(RibLexer* lx, RibToken* tok);
