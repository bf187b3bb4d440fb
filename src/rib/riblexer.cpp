// RIB lexer.
#include "rib/riblexer.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr int END = -1;

int peek(RibLexer* lx) {
    if (lx->buf_pos == lx->buf_len) {
        if (lx->eof)
            return END;
        if (lx->in != nullptr) {
            errno = 0;
            lx->buf_len = fread(lx->buf, 1, sizeof lx->buf, lx->in);
            if (lx->buf_len == 0 && ferror(lx->in))
                lx->read_error = errno != 0 ? errno : EIO;
        } else {
            size_t n = lx->mem_size - lx->mem_pos;
            if (n > sizeof lx->buf)
                n = sizeof lx->buf;
            if (n > 0)
                memcpy(lx->buf, lx->mem + lx->mem_pos, n);
            lx->mem_pos += n;
            lx->buf_len = n;
        }
        lx->buf_pos = 0;
        // a UTF-8 byte-order mark at the start is not part of the text
        if (!lx->started && lx->buf_len >= 3 && memcmp(lx->buf, "\xef\xbb\xbf", 3) == 0)
            lx->buf_pos = 3;
        lx->started = true;
        if (lx->buf_len == lx->buf_pos) {
            lx->eof = true;
            return END;
        }
    }
    return static_cast<unsigned char>(lx->buf[lx->buf_pos]);
}

int get(RibLexer* lx) {
    const int c = peek(lx);
    if (c == END)
        return END;
    ++lx->buf_pos;
    if (c == '\n') {
        ++lx->line;
        lx->col = 1;
    } else {
        ++lx->col;
    }
    return c;
}

bool is_alpha(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
bool is_number_char(int c) {
    return is_digit(c) || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
}
// [sign] (digits [. digits] | . digits) [(e|E) [sign] digits]
bool valid_number(const char* s) {
    if (*s == '+' || *s == '-')
        ++s;
    bool digits = false;
    while (is_digit(*s)) {
        ++s;
        digits = true;
    }
    if (*s == '.') {
        ++s;
        while (is_digit(*s)) {
            ++s;
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (*s == 'e' || *s == 'E') {
        ++s;
        if (*s == '+' || *s == '-')
            ++s;
        if (!is_digit(*s))
            return false;
        while (is_digit(*s))
            ++s;
    }
    return *s == '\0';
}

void error(RibToken* tok, const char* message) {
    tok->kind = RIB_TOKEN_ERROR;
    snprintf(tok->text, sizeof tok->text, "%s", message);
    tok->length = static_cast<uint32_t>(strlen(tok->text));
}

// Appends c to the token's text; false once the text is full.
bool append(RibToken* tok, int c) {
    if (tok->length >= RIB_MAX_STRING)
        return false;
    tok->text[tok->length++] = static_cast<char>(c);
    tok->text[tok->length] = '\0';
    return true;
}

bool is_word_char(int c) {
    return is_alpha(c) || is_number_char(c) || c == '_';
}

// Skips the rest of a malformed number or name.
void skip_word(RibLexer* lx) {
    while (is_word_char(peek(lx)))
        get(lx);
}

// Text between double quotes. A backslash escapes a backslash, a double
// quote, a line end (the string continues on the next line) or up to three
// octal digits; before anything else it stands for itself, so that names
// such as R:\ri000.tif read as they are written.
void lex_string(RibLexer* lx, RibToken* tok) {
    get(lx); // the opening quote
    tok->kind = RIB_TOKEN_STRING;
    bool too_long = false;
    for (;;) {
        int c = get(lx);
        if (c == END) {
            error(tok, "unterminated string");
            return;
        }
        if (c == '"')
            break;
        if (c == '\\') {
            const int e = peek(lx);
            if (e == '\\' || e == '"') {
                c = get(lx);
            } else if (e == '\n') {
                get(lx);
                continue;
            } else if (e >= '0' && e <= '7') {
                int v = 0;
                for (int i = 0; i < 3 && peek(lx) >= '0' && peek(lx) <= '7'; ++i)
                    v = v * 8 + (get(lx) - '0');
                c = v & 0xff;
            }
        }
        if (!append(tok, c))
            too_long = true;
    }
    if (too_long) {
        char message[80];
        snprintf(message, sizeof message, "string longer than %u bytes", RIB_MAX_STRING);
        error(tok, message);
    }
}

void lex_number(RibLexer* lx, RibToken* tok) {
    tok->kind = RIB_TOKEN_NUMBER;
    bool too_long = false;
    while (is_number_char(peek(lx))) {
        if (!append(tok, get(lx))) {
            too_long = true;
            get(lx);
        }
    }
    // a letter right after the digits makes the whole word malformed; any
    // other character ends the number and is read as a token of its own
    if (is_alpha(peek(lx)) || peek(lx) == '_' || too_long) {
        skip_word(lx);
        error(tok, "malformed number");
        return;
    }
    const char* s = tok->text;
    if (!valid_number(s)) {
        error(tok, "malformed number");
        return;
    }
    bool integer = true;
    for (const char* p = (*s == '+' || *s == '-') ? s + 1 : s; *p != '\0'; ++p)
        if (!is_digit(*p))
            integer = false;
    // straight from the text, correctly rounded however many digits it has:
    // a detour through double could round twice
    const float f = strtof(s, nullptr);
    if (!isfinite(f)) {
        error(tok, "number out of range");
        return;
    }
    tok->number = strtod(s, nullptr);
    tok->real = f;
    tok->integer = integer;
}

} // namespace

void RibLexer_init_file(RibLexer* lx, FILE* in) {
    memset(lx, 0, sizeof *lx);
    lx->in = in;
    lx->line = 1;
    lx->col = 1;
}

void RibLexer_init_memory(RibLexer* lx, const char* data, size_t size) {
    memset(lx, 0, sizeof *lx);
    lx->mem = data;
    lx->mem_size = data != nullptr ? size : 0;
    lx->line = 1;
    lx->col = 1;
}

void RibLexer_next(RibLexer* lx, RibToken* tok) {
    int c;
    for (;;) {
        c = peek(lx);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            get(lx);
        } else if (c == '#') {
            while (c != END && c != '\n')
                c = get(lx);
        } else {
            break;
        }
    }
    tok->kind = RIB_TOKEN_END;
    tok->integer = false;
    tok->line = lx->line;
    tok->col = lx->col;
    tok->number = 0;
    tok->real = 0;
    tok->length = 0;
    tok->text[0] = '\0';
    if (c == END)
        return;
    if (c == '[' || c == ']') {
        get(lx);
        tok->kind = c == '[' ? RIB_TOKEN_OPEN : RIB_TOKEN_CLOSE;
        return;
    }
    if (c == '"') {
        lex_string(lx, tok);
        return;
    }
    if (is_digit(c) || c == '.' || c == '+' || c == '-') {
        lex_number(lx, tok);
        return;
    }
    if (is_alpha(c)) {
        tok->kind = RIB_TOKEN_NAME;
        bool too_long = false;
        while (is_alpha(peek(lx)) || is_digit(peek(lx)) || peek(lx) == '_') {
            const int ch = get(lx);
            if (!append(tok, ch))
                too_long = true;
        }
        // the name ends at the first character that cannot be part of it,
        // which is read as a token of its own
        if (too_long)
            error(tok, "name too long");
        return;
    }
    get(lx);
    char message[80];
    if (c >= 0x80) {
        // the binary encoding: one message, and nothing more is read
        snprintf(message, sizeof message,
                 "byte 0x%02x: binary RIB is not supported; the rest is not read", c);
        error(tok, message);
        lx->eof = true;
        lx->buf_pos = lx->buf_len;
        return;
    }
    if (c >= 0x21 && c < 0x7f)
        snprintf(message, sizeof message, "unexpected character '%c'", c);
    else
        snprintf(message, sizeof message, "unexpected byte 0x%02x", c);
    error(tok, message);
}
