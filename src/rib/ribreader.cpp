// RIB reader: requests gathered token by token, checked, and handed to the
// array forms of the Ri calls.
#include "rib/ribreader.h"

#include <errno.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "core/var.h"
#include "ri.h"
#include "ri/engine.h"
#include "rib/ribkeywords.h"
#include "rib/riblexer.h"
#include "rib/ribtarget.h"

namespace {

// the frames whose requests reach the target; the rest are checked only
RtInt frame_first = INT32_MIN, frame_last = INT32_MAX;

// The kind keeps apart loose values and bracketed ones: 1 0 0 is three ARG_NUMBER arguments, [1 0
// 0] is one ARG_NUMBERS. An empty array has no value to tell its type by and stays ARG_NUMBERS, so
// code that expects strings has to let an empty number array through, as take_params does.
enum ArgKind : uint8_t { ARG_NUMBER, ARG_STRING, ARG_NUMBERS, ARG_STRINGS };

// One argument of a request. Numbers and strings live in the request's pools;
// `first` and `count` index them (an empty array counts as numbers).
struct Arg {
    // Decides which pool `first` refers to: string kinds index str_off, number kinds index nums
    // and reals.
    ArgKind kind;
    // Starts true and is cleared by a number written as a real, so an empty array still counts as
    // integers and passes take_ints.
    bool integer; // every number an integer
    uint32_t line, col;
    // For Sphere 1 -1 1 360 "Cs" [1 0 0] the four radii and limits have first 0 to 3, the name has
    // first 0 among the strings, and the array has first 4 and count 3.
    uint32_t first, count;
};

// The pools are reused from one request to the next: read_request sets the counters back to 0 but
// keeps the memory and capacities. Whoever copies the struct copies pointers, not contents, so a
// copy may stand in for the original only while one of the two is in use; request_free releases
// the pools.
struct Request {
    // Indexes rib_keyword, the handler table and the per-request warning flags without a check, so
    // it has to be a value find_keyword returned as found.
    int keyword; // RibRequest
    uint32_t line, col;
    // Also silences later errors of the same request, since one mistake often brings on others.
    bool bad; // an error was reported; the request is not made
    Arg* args;
    uint32_t nargs, cap_args;
    double* nums;
    // Runs parallel to nums: index i holds the same number in both, rounded straight to float
    // here. Integers and range checks read nums, because a float cannot hold every 32-bit integer.
    float* reals;
    uint32_t nnums, cap_nums;
    // Offsets rather than pointers, because growing `chars` may move it.
    uint32_t* str_off; // offset of each string in `chars`
    uint32_t nstrs, cap_strs;
    char* chars;
    uint32_t nchars, cap_chars;
};

// The classes and types a declaration may name. The reader knows more than
// the Ri layer keeps; each parameter is turned into what its call copies.
enum DeclClass : uint8_t { DC_CONSTANT, DC_UNIFORM, DC_VARYING, DC_VERTEX, DC_FACEVARYING, DC_N };
// Indexed by DeclClass; table_index returns a position here that parse_declaration casts straight
// to the enum, so the order of the two must match.
const char* const decl_classes[DC_N] = {"constant", "uniform", "varying", "vertex", "facevarying"};

// Numbers the rows of type_info, and type_index casts a row number back to this type. A new type
// needs its row at the same place.
enum DeclType : uint8_t {
    DT_FLOAT,
    DT_INTEGER,
    DT_STRING,
    DT_POINT,
    DT_VECTOR,
    DT_NORMAL,
    DT_COLOR,
    DT_HPOINT,
    DT_MATRIX,
    DT_N
};

// What the reader must know of a type to count its numbers and to pass it on.
struct TypeInfo {
    const char* name;
    // Divides a parameter's number count into values: 6 numbers for a color are 2 values. A string
    // takes the separate path of one pool entry per value.
    uint8_t numbers; // per value in the text
    const char* ri;  // the Ri layer's type of it (an hpoint is kept as a point)
    // Lets ri_knows keep an earlier declaration when only the meaning differs. A name known as a
    // color and now used as a vector is group 3 both times and needs no new Declare; one that
    // turns from float to integer goes from group 0 to 1 and does.
    uint8_t group;   // Ri types of one group are stored alike
};
// Rows stand in DeclType order. The hpoint row has 4 numbers in the text but shares the point's Ri
// type and group, since number_at divides the fourth away before the value is passed on.
constexpr TypeInfo type_info[DT_N] = {
    {"float", 1, "float", 0}, {"integer", 1, "integer", 1}, {"string", 1, "string", 2},
    {"point", 3, "point", 3}, {"vector", 3, "vector", 3},   {"normal", 3, "normal", 3},
    {"color", 3, "color", 3}, {"hpoint", 4, "point", 3},    {"matrix", 16, "matrix", 4},
};

// The name is owned by the reader's declaration table. A Decl filled by parse_declaration alone
// has no name, and the copy inside a Param shares the table's pointer, so neither may free it.
struct Decl {
    char* name;
    DeclType type;
    DeclClass vclass;
    uint32_t array; // elements of an array type ("float[3]"), 1 otherwise
};

// Standard names: the geometric variables, the standard shaders' parameters
// and the common ones of displays and options.
struct StandardDecl {
    // Matched without regard to case by find_decl, so two rows that differ in case alone would be
    // one declaration, with the later row's type.
    const char* name;
    const char* declaration;
};
// Goes through the same parser as a Declare request when a read starts. An entry without a class,
// such as "float", becomes uniform. A file may declare one of these names again, which replaces
// the reader's entry for the rest of the read.
constexpr StandardDecl standard_decls[] = {
    {"P", "vertex point"},
    {"Pz", "vertex float"},
    {"Pw", "vertex hpoint"},
    {"N", "varying normal"},
    {"Np", "uniform normal"},
    {"Ng", "varying normal"},
    {"Cs", "varying color"},
    {"Os", "varying color"},
    {"s", "varying float"},
    {"t", "varying float"},
    {"st", "varying float[2]"},
    {"width", "varying float"},
    {"constantwidth", "constant float"},
    {"intensity", "float"},
    {"lightcolor", "color"},
    {"from", "point"},
    {"to", "point"},
    {"coneangle", "float"},
    {"conedeltaangle", "float"},
    {"beamdistribution", "float"},
    {"shadowname", "string"},
    {"Ka", "float"},
    {"Kd", "float"},
    {"Ks", "float"},
    {"Kr", "float"},
    {"Kt", "float"},
    {"roughness", "float"},
    {"specularcolor", "color"},
    {"texturename", "string"},
    {"amplitude", "float"},
    {"Km", "float"},
    {"mindistance", "float"},
    {"maxdistance", "float"},
    {"background", "color"},
    {"distance", "float"},
    {"fov", "float"},
    {"origin", "integer[2]"},
    {"quantize", "float[4]"},
    {"dither", "float"},
    {"gain", "float"},
    {"gamma", "float"},
    {"compression", "string"},
    {"bucketsize", "integer[2]"},
    {"gridsize", "integer"},
    {"texturememory", "integer"},
    {"shader", "string"},
    {"texture", "string"},
    {"archive", "string"},
    {"procedural", "string"},
    {"resource", "string"},
    {"sphere", "float"},
    {"coordinatesystem", "string"},
    {"name", "string"},
    {"sense", "string"},
};

// A name the Ri layer knows, with the type it knows it by.
struct RiName {
    char* name;
    // The type last declared to the Ri layer, with hpoint already turned into point; ri_knows
    // compares its group to see whether a new Declare is needed.
    DeclType type;
};

// An object's requests, kept for its instances.
struct RibObject {
    // Text made by object_key, owned by the object. It outlives a redefinition, which replaces the
    // requests alone.
    char* key;
    // Full copies with pools of their own, so they do not depend on the reader's current request.
    Request* reqs;
    uint32_t n, cap;
};

// Ties the number a file gives a light to the handle the target returned for it. A number used
// again overwrites its entry instead of adding one.
struct Light {
    RtInt number;
    RtLightHandle handle;
    // Such a light's handle came from the checker, so rq_Illuminate must not hand it to the
    // caller's target.
    bool checked; // not made: in a frame that is only checked, or not kept
};

// The whole state of one read, allocated zeroed by reader_new and released by reader_finish. It
// embeds the lexer, a token with its text buffer and several fixed tables, so it belongs on the
// heap. Archives share the struct: read_archive swaps the lexer, token, request and name, and the
// declarations, objects, lights and counters carry on.
struct Reader {
    RibLexer lx;
    RibToken tok;
    const char* name;
    FILE* diag;
    // Differs from `calls` while a frame is skipped, when it is the checker. Handlers make their
    // requests through this one, so they need no test of their own for skipped frames.
    RibTarget* target;  // where requests go now
    RibTarget* calls;   // the target the reader was given
    bool skipped_frame; // inside a frame outside the range: checked only
    uint32_t errors, warnings;
    // Flags per request, so that a scene with thousands of one unsupported request gives a single
    // line.
    bool warned[RIB_REQUEST_COUNT]; // a skipped request's warning was given
    Request req;
    // Searched from the front without regard to case; `declare` updates an entry in place, so a
    // name occurs once.
    Decl decls[RIB_MAX_DECLARATIONS];
    uint32_t ndecls;
    // Kept apart from `decls`, because the two may differ: a name can be declared to the reader as
    // a type the Ri layer has not been told of yet, or that it stores under another type.
    RiName ri[RIB_MAX_DECLARATIONS]; // the names the Ri layer knows
    uint32_t nri;
    bool warned_values[RIB_REQUEST_COUNT]; // values approximated
    bool warned_arrays;                    // array parameters left out
    bool warned_display;                   // Display parameters left out
    // the steps of the current Basis, kept per attribute block
    RtInt steps[RIB_MAX_NESTING][2];
    // Row of `steps` in force. It rises with AttributeBegin and falls with AttributeEnd.
    uint32_t depth;
    // blocks
    bool motion, motion_taken; // inside a motion block; its first sample made
    uint32_t solids;           // solid blocks open
    // A depth, not a flag: an IfBegin inside a skipped block adds one, so the inner IfEnd does not
    // end the outer block.
    uint32_t skip_if;          // conditional blocks open while one is skipped
    RibObject* objects;
    uint32_t nobjects, cap_objects;
    // An index into `objects` instead of a pointer. While it is set, read requests are stored and
    // do not reach a handler.
    int32_t recording;       // the object whose requests are being kept, or -1
    uint64_t object_numbers; // numbers all objects keep
    // Above 0 while stored requests run. It bounds the recursion when an object makes an instance
    // of itself, directly or through others.
    uint32_t instancing;     // object instances being made, one inside another
    // Counts over the whole read. The nesting limit alone would not hold back objects that each
    // make many instances of the next, where the work multiplies from level to level.
    uint32_t replayed;       // requests made from objects
    bool warned_motion, warned_solid, warned_if, warned_procedural, warned_ambient;
    // archives
    FILE* (*open)(const char* path, void* ctx);
    void* open_ctx;
    // The outermost input's name, kept because `name` changes while an archive is read. The cycle
    // check compares it along with the archive paths.
    const char* input_name;
    const char* archives[RIB_MAX_ARCHIVES]; // the paths being read, outermost first
    uint32_t narchives;
    // Makes the message about the error limit appear once, although the read loops of the nested
    // archives around it return one after another.
    bool stopped; // reading stopped at the error limit
    Light lights[RIB_MAX_LIGHTS];
    uint32_t nlights;
    // One block allocated at full size on the first matrix. It must not be reallocated, as
    // pointers into it are handed to the target's Basis call.
    RtBasis* bases; // matrices of Basis requests, kept until the read ends
    uint32_t nbases;
};

// ---- messages

__attribute__((format(printf, 5, 6))) void message(Reader* r, uint32_t line, uint32_t col,
                                                   const char* kind, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // `kind` is printed directly before the text and brings its own space, giving for example
    // "a.rib:3:1: warning: ..."; an error passes an empty kind.
    fprintf(r->diag, "%s:%u:%u: %s", r->name, line, col, kind);
    vfprintf(r->diag, fmt, ap);
    fputc('\n', r->diag);
    va_end(ap);
}

// The first error of a request is reported; reading resumes at the next one.
#define RIB_ERROR_AT(r, line, col, ...)                                                            \
    do {                                                                                           \
        if (!(r)->req.bad) {                                                                       \
            ++(r)->errors;                                                                         \
            (r)->req.bad = true;                                                                   \
            message(r, line, col, "", __VA_ARGS__);                                                \
        }                                                                                          \
    } while (0)

// an error at the request's name
#define RIB_ERROR(r, ...) RIB_ERROR_AT(r, (r)->req.line, (r)->req.col, __VA_ARGS__)

// Needs a current request: the keyword is used as a table index unchecked.
const char* keyword(const Reader* r) {
    return rib_keyword[r->req.keyword];
}

// ---- pools of the current request

template <typename T> bool grow(T** p, uint32_t* cap, uint32_t need, uint32_t limit) {
    // Capacity never shrinks, and a need already covered costs one comparison. This is the usual
    // path, as the pools stay allocated between requests.
    if (need <= *cap)
        return true;
    // A need beyond the limit and a failed allocation both return false, so the callers give one
    // message for either.
    if (need > limit)
        return false;
    uint32_t n = *cap < 64 ? 64 : *cap;
    // Doubling keeps the number of reallocations small: from a capacity of 64, a need of 200 goes
    // 128, then 256. Comparing with half the limit first keeps the doubling from passing the limit
    // or wrapping around; the last step lands on the limit itself, which is enough because need is
    // not above it.
    while (n < need)
        n = n > limit / 2 ? limit : n * 2;
    // The result goes to a separate pointer, since a failed realloc leaves the old block
    // allocated. *p and *cap stay as they were, and the owner can still free the block.
    T* q = static_cast<T*>(realloc(static_cast<void*>(*p), sizeof(T) * n));
    if (q == nullptr)
        return false;
    *p = q;
    *cap = n;
    return true;
}

void request_free(Request* q) {
    free(q->args);
    free(q->nums);
    free(q->reals);
    free(q->str_off);
    free(q->chars);
    // Zeroed pointers and capacities let the same struct be filled again by grow, or freed a
    // second time without effect.
    memset(q, 0, sizeof *q);
}

// Room for one more argument; false (after the message) once the request is full.
Arg* add_arg(Reader* r, ArgKind kind) {
    // Appends an argument that has no values yet. The caller adds those to the pool next and then
    // raises `count`, so an argument always covers one contiguous run of its pool.
    Request* q = &r->req;
    if (!grow(&q->args, &q->cap_args, q->nargs + 1, RIB_MAX_STRINGS + RIB_MAX_VALUES)) {
        RIB_ERROR_AT(r, r->tok.line, r->tok.col, "%s: too many arguments", keyword(r));
        return nullptr;
    }
    // The pointer holds until the next add_arg, which may move the array. read_array relies on
    // this: a nested array is an error there, so no argument is added while one is being filled.
    Arg* a = &q->args[q->nargs++];
    a->kind = kind;
    a->integer = true;
    a->line = r->tok.line;
    a->col = r->tok.col;
    // The position the next value will take. read_array sets it again when its first element turns
    // out to be a string.
    a->first = kind == ARG_STRING || kind == ARG_STRINGS ? q->nstrs : q->nnums;
    a->count = 0;
    return a;
}

// Stores the current token's value as double and as float at the same index.
bool add_number(Reader* r) {
    Request* q = &r->req;
    // One capacity stands for both arrays, so both start from it here and are grown to the same
    // need.
    if (q->nnums == q->cap_nums) {
        // the two arrays grow alike
        uint32_t cap_nums = q->cap_nums, cap_reals = q->cap_nums;
        const bool ok = grow(&q->nums, &cap_nums, q->nnums + 1, RIB_MAX_VALUES) &&
                        grow(&q->reals, &cap_reals, q->nnums + 1, RIB_MAX_VALUES);
        // Takes the smaller of the two. If nums grew from 64 to 128 and reals did not, the
        // capacity stays 64, and index 64 of the shorter array is not written.
        q->cap_nums = cap_nums < cap_reals ? cap_nums : cap_reals;
        if (!ok) {
            RIB_ERROR_AT(r, r->tok.line, r->tok.col, "%s: more than %u numbers", keyword(r),
                         RIB_MAX_VALUES);
            return false;
        }
    }
    q->nums[q->nnums] = r->tok.number;
    q->reals[q->nnums] = r->tok.real;
    ++q->nnums;
    return true;
}

// Appends the current token's text with its terminating zero, and the offset where it starts.
bool add_string(Reader* r) {
    Request* q = &r->req;
    const uint32_t len = r->tok.length;
    // The total is tested before either pool grows. If the second grow fails, the first pool is
    // merely larger than needed, and the counters below have not moved.
    if (q->nchars + len + 1 > RIB_MAX_TEXT ||
        !grow(&q->str_off, &q->cap_strs, q->nstrs + 1, RIB_MAX_STRINGS) ||
        !grow(&q->chars, &q->cap_chars, q->nchars + len + 1, RIB_MAX_TEXT)) {
        RIB_ERROR_AT(r, r->tok.line, r->tok.col, "%s: too much text", keyword(r));
        return false;
    }
    q->str_off[q->nstrs++] = q->nchars;
    // The extra byte is the terminating zero, which lets str_at return a plain C string.
    memcpy(q->chars + q->nchars, r->tok.text, len + 1);
    q->nchars += len + 1;
    return true;
}

// The pointer leads into the text pool. It holds while the handler runs, because strings are added
// only when a request is read, and an archive read in between works on pools of its own.
const char* str_at(const Reader* r, uint32_t i) {
    return r->req.chars + r->req.str_off[i];
}

// ---- declarations

char* copy_text(const char* s) {
    // Allocates with malloc, so the copy is released with free; null means out of memory.
    const size_t len = strlen(s) + 1;
    char* copy = static_cast<char*>(malloc(len));
    if (copy != nullptr)
        memcpy(copy, s, len);
    return copy;
}

// `word` is a piece of a longer text and is not terminated, so its length has to match first; that
// also keeps "vertexes" from passing as "vertex". Case does not matter. Returns the position in
// the table, or -1.
int table_index(const char* const* table, int n, const char* word, size_t len) {
    for (int i = 0; i < n; ++i)
        if (strlen(table[i]) == len && strncasecmp(table[i], word, len) == 0)
            return i;
    return -1;
}

int type_index(const char* word, size_t len) {
    // A short form that type_info does not list. It is matched with its case, unlike the names
    // below.
    if (len == 3 && strncmp(word, "int", 3) == 0)
        return DT_INTEGER;
    for (int i = 0; i < DT_N; ++i)
        if (strlen(type_info[i].name) == len && strncasecmp(type_info[i].name, word, len) == 0)
            return i;
    return -1;
}

Decl* find_decl(Reader* r, const char* name) {
    // A linear search without regard to case: "cs" finds "Cs". The caller then takes the spelling
    // of the declaration, so later comparisons see one form of a name.
    for (uint32_t i = 0; i < r->ndecls; ++i)
        if (strcasecmp(r->decls[i].name, name) == 0)
            return &r->decls[i];
    return nullptr;
}

// Splits "[class] type[[n]]" into its parts; a missing class is uniform.
bool parse_declaration(const char* text, Decl* d) {
    // Pointers into `text` with lengths, so nothing is copied and the input stays unchanged. The
    // array has one slot more than a valid declaration needs.
    const char* words[3];
    size_t lens[3];
    int n = 0;
    for (const char* p = text; *p != '\0';) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0')
            break;
        // A fourth word is refused here before it is written past the array; a third one is stored
        // and refused by the count check after the loop.
        if (n == 3)
            return false;
        words[n] = p;
        while (*p != '\0' && *p != ' ' && *p != '\t')
            ++p;
        lens[n] = static_cast<size_t>(p - words[n]);
        ++n;
    }
    if (n < 1 || n > 2)
        return false;
    // Holds for a declaration of one word, such as "float"; with two words the first one must name
    // a class.
    int vclass = DC_UNIFORM;
    if (n == 2) {
        vclass = table_index(decl_classes, DC_N, words[0], lens[0]);
        if (vclass < 0)
            return false;
    }
    // The type is the last word, with its array size attached. A blank before the bracket would
    // split "float [2]" into two words and make "float" the class, which fails.
    const char* tw = words[n - 1];
    size_t tl = lens[n - 1];
    uint32_t array = 1;
    // For "float[2]" the bracket is found at offset 5, the digits give 2, and the type's length is
    // cut to 5, leaving "float" for type_index.
    if (const char* open = static_cast<const char*>(memchr(tw, '[', tl))) {
        // "type[n]", n from 1
        const char* p = open + 1;
        uint32_t v = 0;
        // Stops once the value has passed 100000, so it reaches 1000009 at most and cannot
        // overflow however many digits follow; the check below then refuses it.
        while (p < tw + tl && *p >= '0' && *p <= '9' && v <= 100000)
            v = v * 10 + static_cast<uint32_t>(*p++ - '0');
        // The digits must be followed by ']' as the last character of the word, and there must be
        // at least one. This refuses "float[]", "float[2", "float[2]x" and "float[0]".
        if (p != tw + tl - 1 || *p != ']' || p == open + 1 || v < 1 || v > 100000)
            return false;
        array = v;
        tl = static_cast<size_t>(open - tw);
    }
    const int type = type_index(tw, tl);
    if (type < 0)
        return false;
    // Written after the last check, so a refused text leaves the caller's Decl unchanged.
    d->type = static_cast<DeclType>(type);
    d->vclass = static_cast<DeclClass>(vclass);
    d->array = array;
    return true;
}

// Declares or redeclares `name` for the reader.
bool declare(Reader* r, const char* name, const Decl& parsed) {
    // Adds a copy of the name on first use and otherwise overwrites type, class and array in
    // place. Params made earlier are not affected, since they hold their own copy of the Decl.
    Decl* d = find_decl(r, name);
    if (d == nullptr) {
        if (r->ndecls == RIB_MAX_DECLARATIONS) {
            RIB_ERROR(r, "%s: more than %u declarations", keyword(r), RIB_MAX_DECLARATIONS);
            return false;
        }
        // Copied because the caller's name usually lies in the request's text pool, which the next
        // request overwrites. The slot is taken after the copy succeeded, so the table holds no
        // entry without a name.
        char* copy = copy_text(name);
        if (copy == nullptr) {
            RIB_ERROR(r, "%s: out of memory", keyword(r));
            return false;
        }
        d = &r->decls[r->ndecls++];
        d->name = copy;
    }
    d->type = parsed.type;
    d->vclass = parsed.vclass;
    d->array = parsed.array;
    return true;
}

void add_standard_decls(Reader* r) {
    // Fills the reader's table and the list of names known to the Ri layer before the first
    // request. A parameter such as "Cs" therefore needs no declaration in the file, and ri_knows
    // finds it without a Declare call.
    for (const StandardDecl& s : standard_decls) {
        Decl d{};
        if (parse_declaration(s.declaration, &d))
            declare(r, s.name, d);
    }
    // what every RiBegin declares
    for (const StandardVar& s : Engine_standard_vars) {
        if (r->nri == RIB_MAX_DECLARATIONS)
            break;
        const int type = type_index(s.type, strlen(s.type));
        char* copy = copy_text(s.name);
        // free accepts the null of a failed copy, so both reasons for leaving the name out share
        // one exit.
        if (type < 0 || copy == nullptr) {
            free(copy);
            continue;
        }
        r->ri[r->nri++] = RiName{copy, static_cast<DeclType>(type)};
    }
}

// Makes the Ri layer know `name` with a type stored like `type`, declaring
// it (again) where it does not; the standard names keep their globals. A
// standard name of another type gets a null token: the parameter is left out.
bool ri_knows(Reader* r, const char* name, DeclType type, DeclClass vclass, RtToken* token) {
    *token = name;
    // Three outcomes follow: the name is known with a type stored alike and nothing is declared;
    // it is a standard name of another type and gets a null token; or it is declared to the Ri
    // layer, now or again.
    RiName* known = nullptr;
    for (uint32_t i = 0; i < r->nri; ++i)
        if (strcasecmp(r->ri[i].name, name) == 0)
            known = &r->ri[i];
    // For a standard variable with its global set, the token becomes that global's pointer instead
    // of the caller's text. Below, a token that differs from `name` is the sign of a standard
    // name.
    for (const StandardVar& s : Engine_standard_vars)
        if (strcasecmp(s.name, name) == 0 && *s.token != nullptr)
            *token = *s.token;
    // Values of an hpoint are divided by w before they are passed on, so the Ri layer sees a
    // point.
    const DeclType ri_type = type == DT_HPOINT ? DT_POINT : type;
    // A missing `known` fails this test as a changed group does. The return comes before the
    // warning and the Declare, so repeated use of a parameter is quiet.
    if (known != nullptr && type_info[known->type].group == type_info[ri_type].group)
        return true;
    if (*token != name) {
        // the renderer reads the standard variables as they are declared
        ++r->warnings;
        message(r, r->req.line, r->req.col,
                "warning: ", "%s: \"%s\" as %s is not kept (it is a %s); left out", keyword(r),
                name, type_info[type].name, type_info[known != nullptr ? known->type : type].name);
        *token = nullptr;
        // Still true: the request goes on without the parameter. Callers have to test the token
        // for null as well as the result.
        return true;
    }
    if (known == nullptr) {
        if (r->nri == RIB_MAX_DECLARATIONS) {
            RIB_ERROR(r, "%s: more than %u declarations", keyword(r), RIB_MAX_DECLARATIONS);
            return false;
        }
        char* copy = copy_text(name);
        if (copy == nullptr)
            return false;
        // The slot is filled only after its copy exists, so reader_finish can free the name of
        // each entry below `nri`.
        known = &r->ri[r->nri++];
        known->name = copy;
    }
    // Recorded together with the Declare below, so the next use in the same group finds the name
    // known.
    known->type = ri_type;
    char text[48];
    // the Ri layer has no face-varying class; the reader sizes the values
    snprintf(text, sizeof text, "%s %s",
             decl_classes[vclass == DC_FACEVARYING ? DC_VARYING : vclass], type_info[ri_type].ri);
    // declarations hold across frames, the skipped ones too
    r->calls->Declare(known->name, text);
    return true;
}

// ---- argument cursor

struct Cursor {
    // A position in the argument list of the current request. The take_ functions step over what
    // they accept, so a handler chains them with && in the order the request lists its arguments,
    // and the first failure ends the chain with its message given.
    Reader* r;
    uint32_t i;
};

// Has to hold false before `arg` is used, which does not check the index.
bool at_end(const Cursor& c) {
    return c.i >= c.r->req.nargs;
}

const Arg* arg(const Cursor& c) {
    return &c.r->req.args[c.i];
}

// Tells a request that ends too early, reported at its name, from an argument of the wrong kind,
// reported where it stands. The result is always false, so that a caller can return it directly.
bool fail_missing(Cursor& c, const char* what) {
    Reader* r = c.r;
    if (at_end(c))
        RIB_ERROR(r, "%s: missing %s", keyword(r), what);
    else
        RIB_ERROR_AT(r, arg(c)->line, arg(c)->col, "%s: expected %s", keyword(r), what);
    return false;
}

// n numbers, given one by one or as one array of n
bool take_floats(Cursor& c, float* out, uint32_t n, const char* what) {
    const Request& q = c.r->req;
    // An array has to hold exactly n numbers. Color [1 0 0] takes one argument and Color 1 0 0
    // takes three, with the same result; an array of two followed by a loose number is refused.
    if (!at_end(c) && arg(c)->kind == ARG_NUMBERS) {
        if (arg(c)->count != n)
            return fail_missing(c, what);
        memcpy(out, q.reals + arg(c)->first, sizeof(float) * n);
        ++c.i;
        return true;
    }
    // On a failure part of `out` may be written and the cursor moved; that does no harm because
    // the request is marked bad and the handler returns.
    for (uint32_t k = 0; k < n; ++k) {
        if (at_end(c) || arg(c)->kind != ARG_NUMBER)
            return fail_missing(c, what);
        out[k] = q.reals[arg(c)->first];
        ++c.i;
    }
    return true;
}

bool to_int(Reader* r, const Arg* a, double v, RtInt* out) {
    // Tested on the double, before the cast: converting a value outside the range of a 32-bit
    // integer is undefined in C++.
    if (v < -2147483648.0 || v > 2147483647.0) {
        RIB_ERROR_AT(r, a->line, a->col, "%s: integer out of range", keyword(r));
        return false;
    }
    *out = static_cast<RtInt>(v);
    return true;
}

bool take_int(Cursor& c, RtInt* out, const char* what) {
    // Accepts a loose integer or an array of one. The flag is true for strings as well, so the
    // kind has to be tested too.
    if (at_end(c) || !arg(c)->integer ||
        !(arg(c)->kind == ARG_NUMBER || (arg(c)->kind == ARG_NUMBERS && arg(c)->count == 1)))
        return fail_missing(c, what);
    // Read from the doubles: 16777217 is exact there but would round to 16777216 as a float.
    if (!to_int(c.r, arg(c), c.r->req.nums[arg(c)->first], out))
        return false;
    // Moves on only after the value was accepted, so to_int can still report the argument's own
    // place.
    ++c.i;
    return true;
}

bool take_string(Cursor& c, const char** out, const char* what) {
    // One loose string, or an array holding one. The result points into the request's text pool
    // and must not be freed or kept after the request.
    if (at_end(c) ||
        !(arg(c)->kind == ARG_STRING || (arg(c)->kind == ARG_STRINGS && arg(c)->count == 1)))
        return fail_missing(c, what);
    *out = str_at(c.r, arg(c)->first);
    ++c.i;
    return true;
}

// an array of integers, owned by the caller (free); an empty one is allowed
bool take_ints(Cursor& c, RtInt** out, uint32_t* n, const char* what) {
    if (at_end(c) || arg(c)->kind != ARG_NUMBERS || !arg(c)->integer)
        return fail_missing(c, what);
    const Arg* a = arg(c);
    // At least one element is allocated, so that a null pointer means a failed allocation and not
    // an empty array, for which malloc(0) may return null.
    RtInt* v = static_cast<RtInt*>(malloc(sizeof(RtInt) * (a->count > 0 ? a->count : 1)));
    if (v == nullptr)
        return fail_missing(c, what);
    for (uint32_t k = 0; k < a->count; ++k)
        if (!to_int(c.r, a, c.r->req.nums[a->first + k], &v[k])) {
            // *out is still unset here, so the caller's cleanup does not see this buffer and it
            // has to be released at once.
            free(v);
            return false;
        }
    *out = v;
    *n = a->count;
    ++c.i;
    return true;
}

bool no_more(Cursor& c) {
    if (at_end(c))
        return true;
    // Reported at the first argument left over. Handlers call this last, before they touch the
    // target, so a request with extra arguments has no effect.
    RIB_ERROR_AT(c.r, arg(c)->line, arg(c)->col, "%s: too many arguments", keyword(c.r));
    return false;
}

// Checks a token against a set of names and returns the matching global.
bool take_token(Cursor& c, RtToken* out, const RtToken* const* choices, const char* what) {
    // Remembered now because take_string moves the cursor on, and the message about an unknown
    // name belongs at this argument.
    const Arg* a = at_end(c) ? nullptr : arg(c);
    const char* s = nullptr;
    if (!take_string(c, &s, what))
        return false;
    // The text is compared by content, but the result is the global's own pointer. Handlers can
    // then write type == RI_BICUBIC, which compares addresses. The list of choices ends with null.
    for (int k = 0; choices[k] != nullptr; ++k)
        if (strcmp(*choices[k], s) == 0) {
            *out = *choices[k];
            return true;
        }
    RIB_ERROR_AT(c.r, a->line, a->col, "%s: unknown %s \"%s\"", keyword(c.r), what, s);
    return false;
}

// ---- parameter lists

// One token/value pair as the text gave it.
struct Param {
    Decl decl;        // the name's declaration, or its inline one
    // Borrowed from the declaration table, or from the request's text for an inline declaration.
    const char* name; // as the declaration spells it
    const Arg* arg;
    // Counts whole values: 12 numbers for a color are 4 given values, and for a float[2] they are
    // 6.
    uint32_t given; // values (numbers per value for numbers; strings)
};

// The list of one request, ready for an array-form call.
struct Params {
    Param* in;
    // Entries of `in`, the pairs as read. `n` below counts the entries made for the call, which
    // may be more, as "st" gives two, or fewer, where parameters are left out.
    uint32_t nin;
    RtInt n;
    RtToken* tokens;
    RtPointer* values;
    // Holds the same pointers as `values`, as plain buffers that params_free and the next
    // build_params release.
    void** owned; // value buffers to free
};

// Works at each stage of a failed take_params: `n` is 0 until a buffer was added, so a null
// `owned` is not read, and free ignores the arrays not yet allocated.
void params_free(Params* p) {
    for (RtInt i = 0; i < p->n; ++i)
        free(p->owned[i]);
    free(p->in);
    free(p->tokens);
    free(p->values);
    free(p->owned);
    memset(p, 0, sizeof *p);
}

// A color[2] takes 3 * 2 = 6 numbers for one value.
uint32_t numbers_of(const Decl& d) {
    return type_info[d.type].numbers * d.array;
}

// The declaration a parameter token names: "name", or an inline "[class]
// type name" that holds for this request only.
bool param_decl(Reader* r, const Arg* a, char* token, Param* out) {
    // Scans backwards, since the name is the last word of an inline declaration. Trailing blanks
    // are stepped over first, and `last` marks the end of the name.
    const char* last = token + strlen(token);
    while (last > token && (last[-1] == ' ' || last[-1] == '\t'))
        --last;
    const char* name = last;
    while (name > token && name[-1] != ' ' && name[-1] != '\t')
        --name;
    // No blank stood before the word, so the token is a bare name and needs a declaration made
    // earlier.
    if (name == token) {
        const Decl* d = find_decl(r, token);
        if (d == nullptr) {
            RIB_ERROR_AT(r, a->line, a->col, "%s: parameter \"%s\" is not declared", keyword(r),
                         token);
            return false;
        }
        // Copied, so a later change of the table does not reach this parameter; the name pointer
        // inside stays shared.
        out->decl = *d;
        out->name = d->name;
        return true;
    }
    char decl_text[RIB_MAX_STRING + 1];
    const size_t dlen = static_cast<size_t>(name - token);
    // The part before the name is parsed by itself: "uniform color tint" gives "uniform color "
    // here and "tint" as the name. The declaration table is not touched.
    memcpy(decl_text, token, dlen);
    decl_text[dlen] = '\0';
    if (!parse_declaration(decl_text, &out->decl)) {
        RIB_ERROR_AT(r, a->line, a->col, "%s: bad inline declaration \"%s\"", keyword(r), token);
        return false;
    }
    // the bare name stays in the request's text: the token's own string
    token[last - token] = '\0';
    // Points into the middle of the token, whose end was just cut behind the name. This writes to
    // the request's text, so a request meant to run again has to be run from a copy.
    out->name = name;
    return true;
}

// Reads the token/value pairs from the cursor to the end of the request.
bool take_params(Cursor& c, Params* p) {
    Reader* r = c.r;
    const Request& q = r->req;
    memset(p, 0, sizeof *p);
    // What remains has to be pairs. The test is made before anything is allocated, and an odd rest
    // is reported at the last argument.
    const uint32_t left = q.nargs - c.i;
    if (left % 2 != 0) {
        RIB_ERROR_AT(r, q.args[q.nargs - 1].line, q.args[q.nargs - 1].col,
                     "%s: parameter without a value", keyword(r));
        return false;
    }
    const uint32_t n = left / 2;
    // "st" may become two parameters
    const size_t slots = 2 * n + 1;
    // One element more than needed keeps the size above zero, so a null result means out of memory
    // even for a request without parameters. The zeroed arrays also let params_free run after a
    // failure at any point.
    p->in = static_cast<Param*>(calloc(n + 1, sizeof(Param)));
    p->tokens = static_cast<RtToken*>(calloc(slots, sizeof(RtToken)));
    p->values = static_cast<RtPointer*>(calloc(slots, sizeof(RtPointer)));
    p->owned = static_cast<void**>(calloc(slots, sizeof(void*)));
    if (p->in == nullptr || p->tokens == nullptr || p->values == nullptr || p->owned == nullptr) {
        RIB_ERROR(r, "%s: out of memory", keyword(r));
        return false;
    }
    for (uint32_t k = 0; k < n; ++k, c.i += 2) {
        const Arg* ta = &q.args[c.i];
        const Arg* va = &q.args[c.i + 1];
        // A name in an array is refused here, although take_string would accept one elsewhere.
        if (ta->kind != ARG_STRING) {
            RIB_ERROR_AT(r, ta->line, ta->col, "%s: expected a parameter name", keyword(r));
            return false;
        }
        Param* pm = &p->in[k];
        if (!param_decl(r, ta, q.chars + q.str_off[ta->first], pm))
            return false;
        const Decl& d = pm->decl;
        const bool text = d.type == DT_STRING;
        const bool is_strings = va->kind == ARG_STRING || va->kind == ARG_STRINGS;
        // An empty array is stored as numbers whatever the parameter's type, so it must not count
        // as a clash of types. Whether zero values are enough is left to check_params.
        const bool empty = va->kind == ARG_NUMBERS && va->count == 0;
        if (text != is_strings && !empty) {
            RIB_ERROR_AT(r, va->line, va->col, "%s: parameter \"%s\" takes %s", keyword(r),
                         pm->name, text ? "strings" : "numbers");
            return false;
        }
        // `count` is used for arrays alone; a loose number or string is one.
        const uint32_t given = va->kind == ARG_NUMBER || va->kind == ARG_STRING ? 1 : va->count;
        const uint32_t per = text ? 1 : numbers_of(d);
        // With `per` 3, the 6 numbers of a color pass and give 2 values, while 7 are refused.
        // `per` is at least 1, as an array size starts at 1.
        if (given % per != 0) {
            RIB_ERROR_AT(r, va->line, va->col,
                         "%s: parameter \"%s\" needs a multiple of %u numbers, has %u", keyword(r),
                         pm->name, per, given);
            return false;
        }
        // The flag covers the whole array, so a single 2.5 among integers refuses the parameter.
        if (d.type == DT_INTEGER && !va->integer) {
            RIB_ERROR_AT(r, va->line, va->col, "%s: parameter \"%s\" takes integers", keyword(r),
                         pm->name);
            return false;
        }
        pm->arg = va;
        pm->given = given / per;
        // Raised after the entry is complete, so a failure further on leaves a count that covers
        // finished entries alone.
        p->nin = k + 1;
    }
    return true;
}

// How the values of each class map onto the values the call copies.
struct Shape {
    // Set by the request's handler from its own numbers, indexed by DeclClass.
    uint32_t count[DC_N]; // values each class needs
    // The buffers made for the call hold this many values whatever class the parameter has, so the
    // two counts may differ and add_ri_value maps one onto the other.
    uint32_t ri;          // values the call copies
    // for each copied value, the value of a class it takes, where that is
    // not the same index; null: the same index when the counts agree
    const uint32_t* source[DC_N];
    // Lets four varying values be spread over the 16 points of a bicubic patch by interpolation
    // instead of by repeating them.
    bool bicubic_corners; // varying values at a bicubic patch's corners
};

Shape shape_of(uint32_t uniform, uint32_t varying, uint32_t vertex, uint32_t facevarying,
               uint32_t ri) {
    // Zeroed first: `source` stays null and bicubic_corners false, and a handler that needs them
    // sets them afterwards.
    Shape s{};
    s.count[DC_CONSTANT] = 1;
    s.count[DC_UNIFORM] = uniform;
    s.count[DC_VARYING] = varying;
    s.count[DC_VERTEX] = vertex;
    s.count[DC_FACEVARYING] = facevarying;
    s.ri = ri;
    return s;
}

// every class one value: shaders, lights and displays
Shape shape_single() {
    // With counts and copies all 1, a shader parameter that carries more than one value is refused
    // by check_params.
    return shape_of(1, 1, 1, 1, 1);
}

void warn_approximated(Reader* r, const char* name) {
    // One warning per kind of request: the first lossy Sphere is reported and later ones pass
    // quietly, while a lossy PatchMesh still gets its own.
    if (r->warned_values[r->req.keyword])
        return;
    r->warned_values[r->req.keyword] = true;
    ++r->warnings;
    message(r, r->req.line, r->req.col,
            "warning: ", "%s: \"%s\" has values the call cannot keep; approximated here and below",
            keyword(r), name);
}

// One number of value `v`, element `e` of a parameter (after hpoint's
// division by w).
float number_at(const Reader* r, const Param& pm, uint32_t v, uint32_t e) {
    const uint32_t per = numbers_of(pm.decl);
    // For value 2 of a point parameter, `per` is 3 and the pointer is 6 numbers into the argument;
    // element 1 is then the seventh number after its first.
    const float* f = r->req.reals + pm.arg->first + v * per;
    if (pm.decl.type != DT_HPOINT)
        return f[e];
    const float w = f[3];
    // A w of 0 has no finite point, so the coordinates are passed undivided instead of as
    // infinities. The values come from `reals` and so carry a single rounding from the text before
    // this division.
    return w != 0.0f ? f[e] / w : f[e];
}

// Appends one list entry for the call: `elems` numbers of each of the
// shape's values, taken from element `first` on.
bool add_ri_value(Reader* r, Params* p, const Param& pm, const Shape& s, RtToken token,
                  uint32_t first, uint32_t elems) {
    const Decl& d = pm.decl;
    void* buf = nullptr;
    if (d.type == DT_STRING) {
        // the calls copy as many characters of the first string as they
        // copy values
        const char* text = pm.given > 0 ? r->req.chars + r->req.str_off[pm.arg->first] : "";
        const size_t len = strlen(text) + 1;
        // At least `ri` bytes, with zeros behind the text, so a copy of that many characters stays
        // within the buffer.
        buf = calloc(len > s.ri ? len : s.ri, 1);
        if (buf != nullptr)
            memcpy(buf, text, len);
    } else {
        const uint32_t klass = d.vclass;
        const uint32_t need = s.count[klass];
        bool lossy = false;
        // Integers use this buffer too, since RtInt is copied into the place of a float below. One
        // value is the least allocated, so that null means failure even if the call copies none.
        buf = malloc(sizeof(float) * elems * (s.ri > 0 ? s.ri : 1));
        for (uint32_t k = 0; buf != nullptr && k < s.ri; ++k) {
            float* out = static_cast<float*>(buf) + k * elems;
            // A single value is repeated for each value the call copies, whatever the class. Four
            // varying values on a bicubic patch are taken as its corners, in the order u first,
            // then v.
            if (pm.given == 1 || (s.bicubic_corners && klass == DC_VARYING && pm.given == 4)) {
                if (pm.given == 1) {
                    for (uint32_t e = 0; e < elems; ++e)
                        out[e] = number_at(r, pm, 0, first + e);
                    continue;
                }
                // the corners at u, v of 0 and 1, between them bilinearly
                const float u = static_cast<float>(k % 4) / 3.0f;
                // Point 5 of 16 lies in column 1 and row 1, so u and v are both 1/3. With corners
                // 0, 3, 6 and 9 the lower edge gives 1, the upper one 7, and the value is 1 + 6 /
                // 3 = 3.
                const float v = static_cast<float>(k / 4) / 3.0f;
                for (uint32_t e = 0; e < elems; ++e) {
                    const float a = number_at(r, pm, 0, first + e);
                    const float b = number_at(r, pm, 1, first + e);
                    const float c = number_at(r, pm, 2, first + e);
                    const float dd = number_at(r, pm, 3, first + e);
                    const float lo = a + (b - a) * u;
                    const float hi = c + (dd - c) * u;
                    out[e] = lo + (hi - lo) * v;
                }
                continue;
            }
            // The same index holds when the counts agree. Otherwise an index list from the handler
            // decides, and without one the values are spread evenly.
            uint32_t src = k;
            if (pm.given == s.ri && pm.given != need) {
                // one value for each the call copies
            } else if (s.source[klass] != nullptr) {
                src = s.source[klass][k];
            } else if (need != s.ri) {
                // Spreads `need` values over `ri` places: with 4 values for 16 places, place 5
                // takes value 5 * 4 / 16 = 1. The product is made in 64 bits, since both factors
                // may be large counts.
                src = static_cast<uint32_t>(static_cast<uint64_t>(k) * need / s.ri);
                // The spread repeats or drops values, so the user is told, once per kind of
                // request.
                lossy = true;
            }
            if (d.type == DT_INTEGER) {
                // integers keep their bits; the Ri calls copy them as they are
                for (uint32_t e = 0; e < elems; ++e) {
                    // Taken from the doubles, as a float would lose the low digits of large
                    // integers.
                    const double num = r->req.nums[pm.arg->first + src * numbers_of(d) + first + e];
                    const RtInt iv = num < -2147483648.0  ? INT32_MIN
                                     : num > 2147483647.0 ? INT32_MAX
                                                          : static_cast<RtInt>(num);
                    // Copied as bytes: assigning to the float would convert the value, while the
                    // receiver of an integer parameter reads the bits as RtInt. memcpy also avoids
                    // accessing the float through an integer pointer.
                    memcpy(&out[e], &iv, sizeof iv);
                }
            } else {
                for (uint32_t e = 0; e < elems; ++e)
                    out[e] = number_at(r, pm, src, first + e);
            }
        }
        if (lossy)
            warn_approximated(r, pm.name);
    }
    if (buf == nullptr) {
        RIB_ERROR(r, "%s: out of memory", keyword(r));
        return false;
    }
    // From here params_free releases the buffer. The entry is counted once it exists, so a failed
    // allocation leaves no gap in the list.
    const RtInt i = p->n++;
    p->owned[i] = buf;
    p->values[i] = buf;
    p->tokens[i] = token;
    return true;
}

// Checks each parameter's count against its class; build_params then makes
// the list the call takes: every parameter `shape.ri` values of its Ri type, "st" as "s"
// and "t", "Pw" as "P", and array types the Ri layer cannot keep left out
// with a warning.
bool check_params(Reader* r, const Params* p, const Shape& s) {
    for (uint32_t k = 0; k < p->nin; ++k) {
        const Param& pm = p->in[k];
        const Decl& d = pm.decl;
        // A string parameter needs one string whatever its class.
        const uint32_t need = d.type == DT_STRING ? 1 : s.count[d.vclass];
        // one value stands for all, but for a position
        const bool position = strcasecmp(pm.name, "P") == 0 || strcasecmp(pm.name, "Pw") == 0 ||
                              strcasecmp(pm.name, "Pz") == 0;
        // as many as the call copies: the echo of an earlier reading
        if (pm.given != need && pm.given != s.ri && (pm.given != 1 || position)) {
            // On a bilinear patch a varying color needs 4 values: 4 or 1 pass and 3 are refused. A
            // single "P" is refused there too, because one point repeated would make no surface.
            RIB_ERROR(r, "%s: parameter \"%s\" needs %u %s, has %u", keyword(r), pm.name, need,
                      d.type == DT_STRING ? "string" : (need == 1 ? "value" : "values"), pm.given);
            return false;
        }
    }
    return true;
}

// Makes the list for one call of the shape (the parameters checked).
bool build_params(Reader* r, Params* p, const Shape& s) {
    // Releases the buffers of the previous call, so one list can be built again for each face of a
    // mesh. The arrays themselves are kept, as they were sized for the longest list the pairs can
    // give.
    for (RtInt i = 0; i < p->n; ++i)
        free(p->owned[i]);
    p->n = 0;
    for (uint32_t k = 0; k < p->nin; ++k) {
        const Param& pm = p->in[k];
        const Decl& d = pm.decl;
        RtToken token = nullptr;
        // Each value of two numbers is split by element: from [0 0.1 1 0.1] "s" takes element 0,
        // giving 0 and 1, and "t" takes element 1, giving 0.1 twice. If one of the two names has
        // an unusable type, the other is still passed.
        if (strcmp(pm.name, "st") == 0 && d.type == DT_FLOAT && d.array == 2) {
            if (!ri_knows(r, "s", DT_FLOAT, d.vclass, &token) ||
                (token != nullptr && !add_ri_value(r, p, pm, s, token, 0, 1)) ||
                !ri_knows(r, "t", DT_FLOAT, d.vclass, &token) ||
                (token != nullptr && !add_ri_value(r, p, pm, s, token, 1, 1)))
                return false;
            continue;
        }
        if (d.array != 1) {
            if (!r->warned_arrays) {
                r->warned_arrays = true;
                ++r->warnings;
                message(r, r->req.line, r->req.col, "warning: ",
                        "%s: parameter \"%s\" of type %s[%u] is not kept; such parameters are "
                        "left out here and below",
                        keyword(r), pm.name, type_info[d.type].name, d.array);
            }
            continue;
        }
        const char* name = pm.name;
        if (strcasecmp(name, "Pw") == 0 && d.type == DT_HPOINT)
            name = "P";
        if (!ri_knows(r, name, d.type, d.vclass, &token))
            return false;
        // A standard name declared with another type. ri_knows has warned, and the rest of the
        // list goes on.
        if (token == nullptr)
            continue;
        // The fourth number of an hpoint has served as a divisor in number_at and is not passed
        // on.
        const uint32_t elems = d.type == DT_HPOINT ? 3 : type_info[d.type].numbers;
        if (!add_ri_value(r, p, pm, s, token, 0, elems))
            return false;
    }
    return true;
}

// A parameter list checked against a shape and made for it.
bool shaped_params(Cursor& c, Params* p, const Shape& s) {
    // The checks come first, so a refused request has neither declared names to the Ri layer nor
    // allocated value buffers.
    return check_params(c.r, p, s) && build_params(c.r, p, s);
}

// the values given for a named parameter, or -1
int64_t count_of(const Params& p, const char* name) {
    // Signed and 64 bits wide, so that -1 for a name not given differs from a parameter given with
    // zero values. The first match counts.
    for (uint32_t k = 0; k < p.nin; ++k)
        if (strcasecmp(p.in[k].name, name) == 0)
            return p.in[k].given;
    return -1;
}

// ---- requests

const RtToken* const patch_types[] = {&RI_BILINEAR, &RI_BICUBIC, nullptr};
// Pointers to the globals, so take_token reads each name through its global at the time of the
// call.
const RtToken* const curve_types[] = {&RI_LINEAR, &RI_CUBIC, nullptr};
const RtToken* const wraps[] = {&RI_PERIODIC, &RI_NONPERIODIC, nullptr};

// the token global a string names, or the string itself
RtToken token_of(const char* s) {
    // Gives back the global's pointer where the text matches, for receivers that compare tokens by
    // address. Other names pass through as text inside the request's pool and last no longer than
    // the request.
    const RtToken* const all[] = {&RI_FRAMEBUFFER, &RI_FILE,        &RI_RGB,         &RI_RGBA,
                                  &RI_RGBZ,        &RI_RGBAZ,       &RI_A,           &RI_Z,
                                  &RI_AZ,          &RI_PERSPECTIVE, &RI_ORTHOGRAPHIC};
    for (const RtToken* t : all)
        if (strcmp(*t, s) == 0)
            return *t;
    return s;
}

bool basis_of(Reader* r, Cursor& c, RtBasis** out) {
    // The standard bases are passed as pointers to the globals and take no slot in the reader's
    // own table.
    struct Named {
        const char* name;
        RtBasis* basis;
    };
    const Named named[] = {{"bezier", &RiBezierBasis},
                           {"b-spline", &RiBSplineBasis},
                           {"catmull-rom", &RiCatmullRomBasis},
                           {"hermite", &RiHermiteBasis},
                           {"power", &RiPowerBasis}};
    // Only a loose string counts as a name. Everything else goes to take_floats, whose message
    // then mentions both forms.
    if (!at_end(c) && arg(c)->kind == ARG_STRING) {
        const Arg* a = arg(c);
        const char* s = str_at(r, a->first);
        ++c.i;
        for (const Named& b : named)
            if (strcmp(b.name, s) == 0) {
                *out = b.basis;
                return true;
            }
        RIB_ERROR_AT(r, a->line, a->col, "%s: unknown basis \"%s\"", keyword(r), s);
        return false;
    }
    float m[16];
    // Read into a local array first, so a malformed matrix uses up no slot of the table.
    if (!take_floats(c, m, 16, "a basis name or 16 numbers"))
        return false;
    if (r->nbases == RIB_MAX_BASES) {
        RIB_ERROR(r, "%s: more than %u basis matrices", keyword(r), RIB_MAX_BASES);
        return false;
    }
    // Allocated on the first matrix, at its final size, because `out` hands out addresses inside
    // it that must stay valid for later requests.
    if (r->bases == nullptr) {
        r->bases = static_cast<RtBasis*>(malloc(sizeof(RtBasis) * RIB_MAX_BASES));
        if (r->bases == nullptr)
            return false;
    }
    RtBasis* b = &r->bases[r->nbases++];
    memcpy(b, m, sizeof m);
    *out = b;
    return true;
}

Light* find_light(Reader* r, RtInt number) {
    // A linear search by the file's number; rq_LightSource reuses a found entry, so a number has
    // at most one.
    for (uint32_t i = 0; i < r->nlights; ++i)
        if (r->lights[i].number == number)
            return &r->lights[i];
    return nullptr;
}

// An array of integers taken from the request, released with it.
struct Ints {
    // The destructor releases the array on each way out of a handler, including the early returns.
    // Copying is forbidden because two owners would free it twice.
    RtInt* v = nullptr;
    uint32_t n = 0;
    Ints() = default;
    Ints(const Ints&) = delete;
    Ints& operator=(const Ints&) = delete;
    ~Ints() { free(v); }
};

// The points a mesh's indices reach (every index checked non-negative; what
// names an index in the message), or more where "P" gives more: false after
// the error.
bool mesh_points(Reader* r, const Ints& verts, const Params& p, const char* what,
                 uint32_t* npoints) {
    // Starting at -1 makes an empty index array reach 0 points, since the count is the largest
    // index plus one; indices 0, 4 and 2 give 5.
    RtInt largest = -1;
    for (uint32_t k = 0; k < verts.n; ++k) {
        if (verts.v[k] < 0) {
            RIB_ERROR(r, "%s: negative %s index %d", keyword(r), what, verts.v[k]);
            return false;
        }
        if (verts.v[k] > largest)
            largest = verts.v[k];
    }
    *npoints = static_cast<uint32_t>(largest) + 1;
    // A missing "P" gives -1, which is never larger and leaves the count as the indices set it;
    // check_params then judges the parameters by that count.
    const int64_t given = count_of(p, "P");
    if (given > *npoints)
        *npoints = static_cast<uint32_t>(given);
    return true;
}

// A parameter list of "P" alone, which the mesh calls take as they are.
bool points_only(const Params& p) {
    // A list without parameters passes as well. "Pw" does not, so a mesh with homogeneous points
    // takes the way face by face, where it becomes "P".
    for (uint32_t k = 0; k < p.nin; ++k)
        if (strcasecmp(p.in[k].name, "P") != 0)
            return false;
    return true;
}

// A parameter list released with the request.
struct ParamsHolder {
    // Starts zeroed, so the destructor may run before take_params was reached, as when an earlier
    // argument is refused.
    Params p{};
    ParamsHolder() = default;
    ParamsHolder(const ParamsHolder&) = delete;
    ParamsHolder& operator=(const ParamsHolder&) = delete;
    ~ParamsHolder() { params_free(&p); }
};

// Each request's handler: its argument checks, then the target's call.
// A handler that returns early has reported its error.
using Handler = void (*)(Reader*, Cursor&);

RibTarget* T(Reader* r) {
    // The current target, which is the checker while a frame is skipped.
    return r->target;
}

// A frame outside the range asked for is read and checked only.
void rq_FrameBegin(Reader* r, Cursor& c) {
    RtInt frame = 0;
    if (!(take_int(c, &frame, "a frame number") && no_more(c)))
        return;
    // The switch is made only from the caller's target, so a FrameBegin inside a skipped frame
    // does not start a second skip. With a range of 3 to 5, frame 2 goes to the checker and frame
    // 3 reaches the target.
    if (r->target == r->calls && (frame < frame_first || frame > frame_last)) {
        r->target = RibTarget_checker();
        r->skipped_frame = true;
    }
    // Sent after the switch, so a skipped frame begins and ends on the checker and the caller's
    // target sees neither half.
    T(r)->FrameBegin(frame);
}

void rq_FrameEnd(Reader* r, Cursor& c) {
    if (!no_more(c))
        return;
    // Sent before the target is switched back, for the same pairing: the checker that saw the
    // frame begin sees it end.
    T(r)->FrameEnd();
    if (r->skipped_frame) {
        r->skipped_frame = false;
        r->target = r->calls;
        // the skipped frame's lights were never made
        uint32_t kept = 0;
        for (uint32_t i = 0; i < r->nlights; ++i)
            if (!r->lights[i].checked)
                r->lights[kept++] = r->lights[i];
        r->nlights = kept;
    }
}

// requests without arguments
#define RIB_PLAIN(name)                                                                            \
    void rq_##name(Reader* r, Cursor& c) {                                                         \
        if (no_more(c))                                                                            \
            T(r)->name();                                                                          \
    }
RIB_PLAIN(WorldBegin)
RIB_PLAIN(WorldEnd)
RIB_PLAIN(TransformBegin)
RIB_PLAIN(TransformEnd)
RIB_PLAIN(Identity)
#undef RIB_PLAIN

void rq_Format(Reader* r, Cursor& c) {
    RtInt x = 0, y = 0;
    float aspect = 0;
    if (!(take_int(c, &x, "an x resolution") && take_int(c, &y, "a y resolution") &&
          take_floats(c, &aspect, 1, "a pixel aspect ratio") && no_more(c)))
        return;
    // Tested here so that an absurd size is refused at its place in the file before it reaches the
    // target.
    if (x < 1 || y < 1 || x > RIB_MAX_RESOLUTION || y > RIB_MAX_RESOLUTION) {
        RIB_ERROR(r, "%s: resolution %d x %d outside 1 to %d", keyword(r), x, y,
                  RIB_MAX_RESOLUTION);
        return;
    }
    T(r)->Format(x, y, aspect);
}

void rq_FrameAspectRatio(Reader* r, Cursor& c) {
    float f = 0;
    if (take_floats(c, &f, 1, "a ratio") && no_more(c))
        T(r)->FrameAspectRatio(f);
}

void rq_ScreenWindow(Reader* r, Cursor& c) {
    float f[4];
    if (take_floats(c, f, 4, "left, right, bottom and top") && no_more(c))
        T(r)->ScreenWindow(f[0], f[1], f[2], f[3]);
}

void rq_CropWindow(Reader* r, Cursor& c) {
    float f[4];
    if (take_floats(c, f, 4, "xmin, xmax, ymin and ymax") && no_more(c))
        T(r)->CropWindow(f[0], f[1], f[2], f[3]);
}

void rq_Clipping(Reader* r, Cursor& c) {
    float f[2];
    if (take_floats(c, f, 2, "near and far") && no_more(c))
        T(r)->Clipping(f[0], f[1]);
}

void rq_Perspective(Reader* r, Cursor& c) {
    float f = 0;
    if (take_floats(c, &f, 1, "a field of view") && no_more(c))
        T(r)->Perspective(f);
}

void rq_PixelSamples(Reader* r, Cursor& c) {
    float f[2];
    if (take_floats(c, f, 2, "x and y samples") && no_more(c))
        T(r)->PixelSamples(f[0], f[1]);
}

// A filter by its standard name. The widths are bounded: each pixel gathers
// the samples within them, so a wide filter costs its area in every pixel.
void rq_PixelFilter(Reader* r, Cursor& c) {
    struct Named {
        const char* name;
        RtFilterFunc filter;
    };
    const Named named[] = {{"box", RiBoxFilter},
                           {"triangle", RiTriangleFilter},
                           {"catmull-rom", RiCatmullRomFilter},
                           {"gaussian", RiGaussianFilter},
                           {"sinc", RiSincFilter}};
    // The argument is remembered before take_string steps over it, for the message about an
    // unknown filter.
    const Arg* a = at_end(c) ? nullptr : arg(c);
    const char* name = nullptr;
    float w[2];
    if (!(take_string(c, &name, "a filter name") && take_floats(c, w, 2, "x and y widths") &&
          no_more(c)))
        return;
    RtFilterFunc filter = nullptr;
    for (const Named& n : named)
        if (strcmp(n.name, name) == 0)
            filter = n.filter;
    if (filter == nullptr) {
        RIB_ERROR_AT(r, a->line, a->col, "%s: unknown filter \"%s\"", keyword(r), name);
        return;
    }
    // Compared one by one, so a narrow width does not make up for a wide one.
    if (w[0] > RIB_MAX_FILTER_WIDTH || w[1] > RIB_MAX_FILTER_WIDTH) {
        RIB_ERROR(r, "%s: widths %g x %g beyond %g pixels", keyword(r), static_cast<double>(w[0]),
                  static_cast<double>(w[1]), static_cast<double>(RIB_MAX_FILTER_WIDTH));
        return;
    }
    T(r)->PixelFilter(filter, w[0], w[1]);
}

void rq_Projection(Reader* r, Cursor& c) {
    const char* name = nullptr;
    if (!take_string(c, &name, "a projection name"))
        return;
    // the field of view is the one parameter projections take
    RtToken tokens[1];
    // Holds the address of the local `fov`, which lives until the call below has returned.
    RtPointer values[1];
    float fov = 0;
    RtInt n = 0;
    while (!at_end(c)) {
        const Arg* a = arg(c);
        const char* s = nullptr;
        if (!take_string(c, &s, "a parameter name"))
            return;
        // Parameters are read by hand instead of through take_params, so these three spellings are
        // the ones accepted and the declaration table is not asked.
        if (strcmp(s, RI_FOV) != 0 && strcmp(s, "float fov") != 0 &&
            strcmp(s, "uniform float fov") != 0) {
            RIB_ERROR_AT(r, a->line, a->col, "%s: unknown parameter \"%s\"", keyword(r), s);
            return;
        }
        if (!take_floats(c, &fov, 1, "one number for \"fov\""))
            return;
        // The same slot is used each time, so if "fov" is given twice the last value counts and
        // the list still has one entry.
        tokens[0] = RI_FOV;
        values[0] = &fov;
        n = 1;
    }
    T(r)->Projection(token_of(name), n, tokens, values);
}

void rq_Display(Reader* r, Cursor& c) {
    const char *name = nullptr, *type = nullptr, *mode = nullptr;
    ParamsHolder h;
    Params& p = h.p;
    if (!(take_string(c, &name, "a display name") && take_string(c, &type, "a display type") &&
          take_string(c, &mode, "a display mode") && take_params(c, &p)))
        return;
    // the displays take text values only; numbers are left out
    uint32_t kept = 0;
    for (uint32_t k = 0; k < p.nin; ++k) {
        if (p.in[k].decl.type == DT_STRING) {
            // Kept entries are moved forward over those left out. `kept` never passes `k`, so no
            // entry is overwritten before it was looked at.
            p.in[kept++] = p.in[k];
        } else if (!r->warned_display) {
            r->warned_display = true;
            ++r->warnings;
            message(r, r->req.line, r->req.col,
                    "warning: ", "%s: parameter \"%s\" is left out: only text values are kept",
                    keyword(r), p.in[k].name);
        }
    }
    // Shortened before the check, so a numeric parameter that is left out cannot fail on its
    // number of values either.
    p.nin = kept;
    if (shaped_params(c, &p, shape_single()))
        T(r)->Display(name, token_of(type), token_of(mode), p.n, p.tokens, p.values);
}

void rq_Color(Reader* r, Cursor& c) {
    float f[3];
    if (take_floats(c, f, 3, "three colour components") && no_more(c))
        T(r)->Color(f);
}

void rq_ShadingRate(Reader* r, Cursor& c) {
    float f = 0;
    if (take_floats(c, &f, 1, "a shading rate") && no_more(c))
        T(r)->ShadingRate(f);
}

void rq_Sides(Reader* r, Cursor& c) {
    RtInt sides = 0;
    if (take_int(c, &sides, "1 or 2") && no_more(c))
        T(r)->Sides(sides);
}

void rq_Basis(Reader* r, Cursor& c) {
    RtBasis* ub = nullptr;
    RtBasis* vb = nullptr;
    RtInt ustep = 0, vstep = 0;
    if (!(basis_of(r, c, &ub) && take_int(c, &ustep, "a u step") && basis_of(r, c, &vb) &&
          take_int(c, &vstep, "a v step") && no_more(c)))
        return;
    // Stored after all arguments were accepted, so a refused Basis leaves the steps of the one
    // before in force.
    r->steps[r->depth][0] = ustep;
    r->steps[r->depth][1] = vstep;
    T(r)->Basis(*ub, ustep, *vb, vstep);
}

// The reader follows the Basis steps through attribute blocks, for the
// value counts of meshes and curves.
void rq_AttributeBegin(Reader* r, Cursor& c) {
    if (!no_more(c))
        return;
    // Bounds the row index by the size of `steps`. The new block starts with its parent's steps,
    // so a mesh inside it is counted as before until the block has a Basis of its own.
    if (r->depth + 1 < RIB_MAX_NESTING) {
        ++r->depth;
        r->steps[r->depth][0] = r->steps[r->depth - 1][0];
        r->steps[r->depth][1] = r->steps[r->depth - 1][1];
    }
    T(r)->AttributeBegin();
}

void rq_AttributeEnd(Reader* r, Cursor& c) {
    if (!no_more(c))
        return;
    // The row below still holds the steps from before the block, so nothing has to be copied back.
    if (r->depth > 0)
        --r->depth;
    T(r)->AttributeEnd();
}

void rq_Transform(Reader* r, Cursor& c) {
    RtMatrix m;
    // An RtMatrix is one run of 16 floats, row after row, so take_floats can fill it through its
    // first element.
    if (take_floats(c, &m[0][0], 16, "16 numbers") && no_more(c))
        T(r)->Transform(m);
}

void rq_ConcatTransform(Reader* r, Cursor& c) {
    RtMatrix m;
    if (take_floats(c, &m[0][0], 16, "16 numbers") && no_more(c))
        T(r)->ConcatTransform(m);
}

void rq_Translate(Reader* r, Cursor& c) {
    float f[3];
    if (take_floats(c, f, 3, "dx, dy and dz") && no_more(c))
        T(r)->Translate(f[0], f[1], f[2]);
}

void rq_Scale(Reader* r, Cursor& c) {
    float f[3];
    if (take_floats(c, f, 3, "sx, sy and sz") && no_more(c))
        T(r)->Scale(f[0], f[1], f[2]);
}

void rq_Rotate(Reader* r, Cursor& c) {
    float f[4];
    if (take_floats(c, f, 4, "an angle and an axis") && no_more(c))
        T(r)->Rotate(f[0], f[1], f[2], f[3]);
}

void rq_Skew(Reader* r, Cursor& c) {
    float f[7];
    if (take_floats(c, f, 7, "an angle and two vectors") && no_more(c))
        T(r)->Skew(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
}

void rq_CoordinateSystem(Reader* r, Cursor& c) {
    const char* space = nullptr;
    if (take_string(c, &space, "a space name") && no_more(c))
        T(r)->CoordinateSystem(space);
}

void rq_CoordSysTransform(Reader* r, Cursor& c) {
    const char* space = nullptr;
    if (take_string(c, &space, "a space name") && no_more(c))
        T(r)->CoordSysTransform(space);
}

void rq_Sphere(Reader* r, Cursor& c) {
    float f[4];
    ParamsHolder h;
    Params& p = h.p;
    if (take_floats(c, f, 4, "radius, zmin, zmax and thetamax") && take_params(c, &p) &&
        shaped_params(c, &p, shape_of(1, 4, 4, 4, 1)))
        T(r)->Sphere(f[0], f[1], f[2], f[3], p.n, p.tokens, p.values);
}

void rq_Patch(Reader* r, Cursor& c) {
    RtToken type = nullptr;
    ParamsHolder h;
    Params& p = h.p;
    if (!(take_token(c, &type, patch_types, "patch type") && take_params(c, &p)))
        return;
    // An address comparison, which works because take_token returned the global itself.
    const bool bicubic = type == RI_BICUBIC;
    // A bilinear patch has 4 points and its 4 corners coincide with them. A bicubic one has 16
    // points but still 4 corners, so vertex values are needed at 16 places and varying ones at 4.
    Shape s = shape_of(1, 4, bicubic ? 16 : 4, 4, bicubic ? 16 : 4);
    s.bicubic_corners = bicubic;
    // The list is built after bicubic_corners is set, since the flag decides how four varying
    // values are spread.
    if (shaped_params(c, &p, s))
        T(r)->Patch(type, p.n, p.tokens, p.values);
}

// Patches of a mesh in one direction, and the varying values along it.
void mesh_counts(bool bicubic, bool periodic, RtInt n, RtInt step, uint32_t* patches,
                 uint32_t* varying) {
    // Bicubic, not periodic, 7 points and step 3: (7 - 4) / 3 + 1 = 2 patches and 3 varying values
    // along the direction. Periodic with 6 points and step 3: 6 / 3 = 2 patches and 2 varying
    // values, as the last end is the first again. Bilinear with 5 points gives 4 patches and 5
    // values, or 5 and 5 when periodic.
    int64_t np = 0;
    if (!bicubic)
        np = periodic ? n : n - 1;
    else if (step > 0)
        np = periodic ? n / step : (n - 4) / step + 1;
    // Too few points can make the quotient negative, which would turn into a huge count in the
    // unsigned results.
    if (np < 0)
        np = 0;
    *patches = static_cast<uint32_t>(np);
    *varying = static_cast<uint32_t>(periodic ? np : np + 1);
}

void rq_PatchMesh(Reader* r, Cursor& c) {
    RtToken type = nullptr, uwrap = nullptr, vwrap = nullptr;
    RtInt nu = 0, nv = 0;
    ParamsHolder h;
    Params& p = h.p;
    if (!(take_token(c, &type, patch_types, "patch type") && take_int(c, &nu, "nu") &&
          take_token(c, &uwrap, wraps, "wrap mode") && take_int(c, &nv, "nv") &&
          take_token(c, &vwrap, wraps, "wrap mode") && take_params(c, &p)))
        return;
    // Multiplied in 64 bits, as two large 32-bit sizes would overflow before the limit is tested.
    const int64_t count = static_cast<int64_t>(nu) * nv;
    if (nu < 1 || nv < 1 || count > RIB_MAX_VALUES) {
        RIB_ERROR(r, "%s: mesh of %d x %d points", keyword(r), nu, nv);
        return;
    }
    const bool bicubic = type == RI_BICUBIC;
    uint32_t pu = 0, vu = 0, pv = 0, vv = 0;
    // Each direction has its own wrap mode and its own step of the Basis in force: index 0 is u,
    // index 1 is v.
    mesh_counts(bicubic, uwrap == RI_PERIODIC, nu, r->steps[r->depth][0], &pu, &vu);
    mesh_counts(bicubic, vwrap == RI_PERIODIC, nv, r->steps[r->depth][1], &pv, &vv);
    const uint32_t points = static_cast<uint32_t>(count);
    // A bicubic mesh of 7 by 4 points with step 3 and no wrapping has 2 by 1 patches: 2 uniform
    // values, 3 * 2 = 6 varying ones and 28 vertex values. The call copies one value per point, so
    // the uniform and varying ones are spread over 28 places.
    if (shaped_params(c, &p, shape_of(pu * pv, vu * vv, points, vu * vv, points)))
        T(r)->PatchMesh(type, nu, uwrap, nv, vwrap, p.n, p.tokens, p.values);
}

void rq_Polygon(Reader* r, Cursor& c) {
    ParamsHolder h;
    Params& p = h.p;
    if (!take_params(c, &p))
        return;
    // Unlike the patches, a polygon has no count of its own in the request; the number of points
    // sets the counts the other parameters are checked against.
    int64_t n = count_of(p, "P");
    if (n < 0)
        n = count_of(p, "Pw");
    // Also catches -1, when neither "P" nor "Pw" was given.
    if (n < 3) {
        RIB_ERROR(r, "%s: needs \"P\" with at least 3 points", keyword(r));
        return;
    }
    const uint32_t nv = static_cast<uint32_t>(n);
    if (shaped_params(c, &p, shape_of(1, nv, nv, nv, nv)))
        T(r)->Polygon(static_cast<RtInt>(n), p.n, p.tokens, p.values);
}

// The quadrics: their numbers, then values as the sphere takes them.
void rq_Cylinder(Reader* r, Cursor& c) {
    float f[4];
    ParamsHolder h;
    Params& p = h.p;
    if (take_floats(c, f, 4, "radius, zmin, zmax and thetamax") && take_params(c, &p) &&
        shaped_params(c, &p, shape_of(1, 4, 4, 4, 1)))
        T(r)->Cylinder(f[0], f[1], f[2], f[3], p.n, p.tokens, p.values);
}
void rq_Cone(Reader* r, Cursor& c) {
    float f[3];
    ParamsHolder h;
    Params& p = h.p;
    if (take_floats(c, f, 3, "height, radius and thetamax") && take_params(c, &p) &&
        shaped_params(c, &p, shape_of(1, 4, 4, 4, 1)))
        T(r)->Cone(f[0], f[1], f[2], p.n, p.tokens, p.values);
}
void rq_Disk(Reader* r, Cursor& c) {
    float f[3];
    ParamsHolder h;
    Params& p = h.p;
    if (take_floats(c, f, 3, "height, radius and thetamax") && take_params(c, &p) &&
        shaped_params(c, &p, shape_of(1, 4, 4, 4, 1)))
        T(r)->Disk(f[0], f[1], f[2], p.n, p.tokens, p.values);
}
void rq_Hyperboloid(Reader* r, Cursor& c) {
    float f[7];
    ParamsHolder h;
    Params& p = h.p;
    if (take_floats(c, f, 7, "two points and thetamax") && take_params(c, &p) &&
        shaped_params(c, &p, shape_of(1, 4, 4, 4, 1)))
        T(r)->Hyperboloid(&f[0], &f[3], f[6], p.n, p.tokens, p.values);
}
void rq_Paraboloid(Reader* r, Cursor& c) {
    float f[4];
    ParamsHolder h;
    Params& p = h.p;
    if (take_floats(c, f, 4, "rmax, zmin, zmax and thetamax") && take_params(c, &p) &&
        shaped_params(c, &p, shape_of(1, 4, 4, 4, 1)))
        T(r)->Paraboloid(f[0], f[1], f[2], f[3], p.n, p.tokens, p.values);
}
void rq_Torus(Reader* r, Cursor& c) {
    float f[5];
    ParamsHolder h;
    Params& p = h.p;
    if (take_floats(c, f, 5, "two radii, phimin, phimax and thetamax") && take_params(c, &p) &&
        shaped_params(c, &p, shape_of(1, 4, 4, 4, 1)))
        T(r)->Torus(f[0], f[1], f[2], f[3], f[4], p.n, p.tokens, p.values);
}

// Loops of at least 3 points each; their sum in total.
bool loops_of(Reader* r, const RtInt* nverts, uint32_t n, int64_t* total) {
    *total = 0;
    // An empty list of loops fails along with a loop that is too short. The sum is kept in 64
    // bits, so large counts cannot wrap around to a total that happens to fit.
    bool ok = n > 0;
    for (uint32_t k = 0; ok && k < n; ++k) {
        ok = nverts[k] >= 3;
        *total += nverts[k];
    }
    if (!ok)
        RIB_ERROR(r, "%s: every loop needs at least 3 points", keyword(r));
    return ok;
}

void rq_GeneralPolygon(Reader* r, Cursor& c) {
    Ints nverts;
    ParamsHolder h;
    Params& p = h.p;
    if (!(take_ints(c, &nverts.v, &nverts.n, "an array of loop point counts") &&
          take_params(c, &p)))
        return;
    int64_t total = 0;
    if (!loops_of(r, nverts.v, nverts.n, &total))
        return;
    // The comparison is signed, so a missing "P", counted as -1, fails as well.
    if (count_of(p, "P") != total) {
        RIB_ERROR(r, "%s: needs \"P\" with the %lld points of its loops", keyword(r),
                  static_cast<long long>(total));
        return;
    }
    const uint32_t nv = static_cast<uint32_t>(total);
    if (shaped_params(c, &p, shape_of(1, nv, nv, nv, nv)))
        T(r)->GeneralPolygon(static_cast<RtInt>(nverts.n), nverts.v, p.n, p.tokens, p.values);
}

void rq_PointsGeneralPolygons(Reader* r, Cursor& c) {
    Ints nloops, nverts, verts;
    ParamsHolder h;
    Params& p = h.p;
    if (!(take_ints(c, &nloops.v, &nloops.n, "an array of loop counts") &&
          take_ints(c, &nverts.v, &nverts.n, "an array of loop point counts") &&
          take_ints(c, &verts.v, &verts.n, "an array of point indices") && take_params(c, &p)))
        return;
    int64_t loops = 0;
    // Counts are checked while they are summed and the loop stops at the first bad one, so a
    // negative count cannot balance another one in the total.
    bool ok = nloops.n > 0;
    for (uint32_t k = 0; ok && k < nloops.n; ++k) {
        ok = nloops.v[k] >= 1;
        loops += nloops.v[k];
    }
    if (!ok || loops != nverts.n) {
        RIB_ERROR(r, "%s: %u polygons of at least one loop must use all %u loops", keyword(r),
                  nloops.n, nverts.n);
        return;
    }
    int64_t total = 0;
    if (!loops_of(r, nverts.v, nverts.n, &total))
        return;
    // With this equality and each loop count at least 3, walking through the loops stays inside
    // `verts`, which the loops below rely on.
    if (total != verts.n) {
        RIB_ERROR(r, "%s: the loops' %lld points must use all %u indices", keyword(r),
                  static_cast<long long>(total), verts.n);
        return;
    }
    uint32_t npoints = 0;
    if (!mesh_points(r, verts, p, "point", &npoints))
        return;
    // One uniform value per polygon, one varying or vertex value per point, and one face-varying
    // value per index. The parameters are checked once against the whole mesh, before it is taken
    // apart.
    const Shape mesh = shape_of(nloops.n, npoints, npoints, verts.n, npoints);
    if (!check_params(r, &p, mesh))
        return;
    // The mesh call is enough when there is nothing but points to pass.
    if (points_only(p)) {
        if (build_params(r, &p, mesh))
            T(r)->PointsGeneralPolygons(static_cast<RtInt>(nloops.n), nloops.v, nverts.v, verts.v,
                                        p.n, p.tokens, p.values);
        return;
    }
    // with values besides the points, polygon by polygon, each with its own
    // share of every parameter
    uint32_t largest_polygon = 0;
    // Finds the largest polygon first, so the three index buffers are allocated once and reused
    // for each polygon.
    for (uint32_t i = 0, loop = 0; i < nloops.n; ++i) {
        uint32_t points = 0;
        for (RtInt l = 0; l < nloops.v[i]; ++l)
            points += static_cast<uint32_t>(nverts.v[loop++]);
        largest_polygon = points > largest_polygon ? points : largest_polygon;
    }
    uint32_t* face = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * largest_polygon));
    uint32_t* points = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * largest_polygon));
    uint32_t* corners = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * largest_polygon));
    if (face == nullptr || points == nullptr || corners == nullptr) {
        RIB_ERROR(r, "%s: out of memory", keyword(r));
    } else {
        uint32_t loop = 0;
        uint32_t off = 0;
        // Stops at the first error, which marks the request bad; polygons already made stay made.
        for (uint32_t i = 0; i < nloops.n && !r->req.bad; ++i) {
            uint32_t n = 0;
            for (RtInt l = 0; l < nloops.v[i]; ++l)
                n += static_cast<uint32_t>(nverts.v[loop + static_cast<uint32_t>(l)]);
            for (uint32_t k = 0; k < n; ++k) {
                // A polygon's values all come from entry i of a uniform parameter, from the
                // point's entry for varying and vertex ones, and from the running index position
                // for face-varying ones.
                face[k] = i;
                points[k] = static_cast<uint32_t>(verts.v[off + k]);
                corners[k] = off + k;
            }
            // Starts from the mesh's counts, which still describe the parameters as given, and
            // changes only how many values the call copies and where they are found.
            Shape s = mesh;
            s.ri = n;
            s.source[DC_UNIFORM] = face;
            s.source[DC_VARYING] = points;
            s.source[DC_VERTEX] = points;
            s.source[DC_FACEVARYING] = corners;
            if (build_params(r, &p, s))
                T(r)->GeneralPolygon(nloops.v[i], nverts.v + loop, p.n, p.tokens, p.values);
            // Both offsets move on even if nothing was made: `loop` by the polygon's loops, for
            // nverts, and `off` by its points, for the indices.
            loop += static_cast<uint32_t>(nloops.v[i]);
            off += n;
        }
    }
    free(face);
    free(points);
    free(corners);
}

// A mesh with values besides its points is made face by face, each face a
// polygon with its own share of every parameter: the mesh call keeps only
// the points.
void points_polygons_by_face(Reader* r, Params* p, const Shape& mesh, const Ints& nverts,
                             const Ints& verts) {
    // The buffers are sized for the largest face and filled anew for each one. The caller has
    // checked that each face has at least 3 vertices and that the counts add up to the indices.
    uint32_t largest = 3;
    for (uint32_t f = 0; f < nverts.n; ++f)
        if (static_cast<uint32_t>(nverts.v[f]) > largest)
            largest = static_cast<uint32_t>(nverts.v[f]);
    uint32_t* face = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * largest));
    uint32_t* points = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * largest));
    uint32_t* corners = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * largest));
    if (face == nullptr || points == nullptr || corners == nullptr) {
        RIB_ERROR(r, "%s: out of memory", keyword(r));
    } else {
        uint32_t off = 0;
        // An error in one face ends the mesh, as later faces would fail in the same way; the faces
        // before it have been made.
        for (uint32_t f = 0; f < nverts.n && !r->req.bad; ++f) {
            const uint32_t n = static_cast<uint32_t>(nverts.v[f]);
            for (uint32_t k = 0; k < n; ++k) {
                face[k] = f;
                points[k] = static_cast<uint32_t>(verts.v[off + k]);
                // For a mesh with faces of 3 and 4 vertices, the second face has `off` 3, so its
                // corners take the face-varying values 3 to 6, while its points come from the
                // indices at the same positions.
                corners[k] = off + k;
            }
            Shape s = mesh;
            s.ri = n;
            s.source[DC_UNIFORM] = face;
            s.source[DC_VARYING] = points;
            s.source[DC_VERTEX] = points;
            s.source[DC_FACEVARYING] = corners;
            // Rebuilds the list in place, which releases the buffers of the face before; the call
            // therefore has to come before the next round.
            if (build_params(r, p, s))
                T(r)->Polygon(static_cast<RtInt>(n), p->n, p->tokens, p->values);
            off += n;
        }
    }
    free(face);
    free(points);
    free(corners);
}

void rq_PointsPolygons(Reader* r, Cursor& c) {
    Ints nverts, verts;
    ParamsHolder h;
    Params& p = h.p;
    if (!(take_ints(c, &nverts.v, &nverts.n, "an array of vertex counts") &&
          take_ints(c, &verts.v, &verts.n, "an array of vertex indices") && take_params(c, &p)))
        return;
    int64_t total = 0;
    // Needs at least one face. The sum stops at the first bad count, and the equality with the
    // index count is what keeps the walk over the faces inside the index array.
    bool ok = nverts.n > 0;
    for (uint32_t k = 0; ok && k < nverts.n; ++k) {
        ok = nverts.v[k] >= 3;
        total += nverts.v[k];
    }
    if (!ok || total != verts.n) {
        RIB_ERROR(r, "%s: %u polygons of at least 3 vertices must use all %u indices", keyword(r),
                  nverts.n, verts.n);
        return;
    }
    // every point the indices reach; points beyond them are allowed
    uint32_t npoints = 0;
    if (!mesh_points(r, verts, p, "vertex", &npoints))
        return;
    // Two triangles sharing an edge, with indices 0 1 2 0 2 3, give 2 uniform values, 4 varying or
    // vertex values and 6 face-varying ones.
    const Shape mesh = shape_of(nverts.n, npoints, npoints, verts.n, npoints);
    if (!check_params(r, &p, mesh))
        return;
    // Checked against the whole mesh above, so each face can be built without checking again.
    if (!points_only(p)) {
        points_polygons_by_face(r, &p, mesh, nverts, verts);
        return;
    }
    if (build_params(r, &p, mesh))
        T(r)->PointsPolygons(static_cast<RtInt>(nverts.n), nverts.v, verts.v, p.n, p.tokens,
                             p.values);
}

void rq_Curves(Reader* r, Cursor& c) {
    RtToken type = nullptr, wrap = nullptr;
    Ints nverts;
    ParamsHolder h;
    Params& p = h.p;
    if (!(take_token(c, &type, curve_types, "curve type") &&
          take_ints(c, &nverts.v, &nverts.n, "an array of vertex counts") &&
          take_token(c, &wrap, wraps, "wrap mode") && take_params(c, &p)))
        return;
    int64_t total = 0;
    // A cubic segment is shaped by four vertices, a linear one by two.
    const RtInt least = type == RI_CUBIC ? 4 : 2;
    bool ok = nverts.n > 0;
    for (uint32_t k = 0; ok && k < nverts.n; ++k) {
        ok = nverts.v[k] >= least;
        total += nverts.v[k];
    }
    // The total is bounded before it sizes an allocation and is cast to 32 bits.
    if (!ok || total > RIB_MAX_VALUES) {
        RIB_ERROR(r, "%s: every curve needs at least %d vertices", keyword(r), least);
        return;
    }
    // varying values at the ends of each segment; uniform ones per curve
    const bool periodic = wrap == RI_PERIODIC;
    // Curves run along v, so the v step of the Basis applies to them.
    const RtInt vstep = r->steps[r->depth][1];
    uint32_t varying = 0;
    const size_t slots = static_cast<size_t>(total > 0 ? total : 1);
    // The curve each vertex belongs to. For curves of 4 and 7 vertices it holds four 0s and seven
    // 1s, and a uniform parameter with two values is spread along the right curve through it.
    uint32_t* curve_of = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * slots));
    if (curve_of == nullptr) {
        RIB_ERROR(r, "%s: out of memory", keyword(r));
        return;
    }
    uint32_t j = 0;
    for (uint32_t k = 0; k < nverts.n; ++k) {
        uint32_t segments = 0, ends = 0;
        // Counted for one curve at a time, since the ends are not shared: two open cubic curves of
        // 4 and 7 vertices with step 3 have 2 + 3 = 5 varying values.
        mesh_counts(type == RI_CUBIC, periodic, nverts.v[k], vstep, &segments, &ends);
        varying += ends;
        for (RtInt m = 0; m < nverts.v[k]; ++m)
            curve_of[j++] = k;
    }
    const uint32_t vertices = static_cast<uint32_t>(total);
    Shape s = shape_of(nverts.n, varying, vertices, varying, vertices);
    s.source[DC_UNIFORM] = curve_of;
    if (shaped_params(c, &p, s))
        T(r)->Curves(type, static_cast<RtInt>(nverts.n), nverts.v, wrap, p.n, p.tokens, p.values);
    free(curve_of);
}

// The renderer's lights shine from the origin of the space they are made in,
// in the colour current then. The standard lights' "from", "to" and
// "lightcolor" become that space and colour: a point or spot light sits at
// "from", a distant light far out along "to" - "from" reversed. Without
// those parameters a light is made as the renderer takes it (so that the
// echo reads back to itself). An ambient light has no place: it is left out.
struct LightPlace {
    // False when the light is to be made just as the request says, without a block, a colour or a
    // translation around it.
    bool moved;
    float at[3];
    float colour[3];
};

bool param_point(const Reader* r, const Params& p, const char* name, float* out) {
    for (uint32_t k = 0; k < p.nin; ++k) {
        const Param& pm = p.in[k];
        // Accepts the types made of a single point or colour. The number count lets float, integer
        // and string fall out, and a matrix is refused by name because its 16 numbers would pass
        // that test.
        if (strcasecmp(pm.name, name) == 0 && pm.given >= 1 && pm.decl.array == 1 &&
            type_info[pm.decl.type].numbers >= 3 && pm.decl.type != DT_MATRIX) {
            // Goes through number_at, so an hpoint is divided by w here as well.
            for (uint32_t e = 0; e < 3; ++e)
                out[e] = number_at(r, pm, 0, e);
            return true;
        }
    }
    return false;
}

LightPlace light_place(Reader* r, const char* shader, Params* p) {
    LightPlace place{};
    // Values used when one of the two is not given; param_point leaves its output untouched if it
    // finds nothing.
    float from[3] = {0, 0, 0}, to[3] = {0, 0, 1};
    place.colour[0] = place.colour[1] = place.colour[2] = 1.0f;
    const bool has_from = param_point(r, *p, "from", from);
    const bool has_to = param_point(r, *p, "to", to);
    const bool has_colour = param_point(r, *p, "lightcolor", place.colour);
    const bool distant = strcmp(shader, "distantlight") == 0;
    const bool positional = strcmp(shader, "pointlight") == 0 || strcmp(shader, "spotlight") == 0;
    // A colour alone is enough for any shader, while "from" and "to" count for the three standard
    // lights named above. Another shader keeps its "from" and "to" as ordinary parameters.
    place.moved = has_colour || ((positional || distant) && (has_from || has_to));
    if (!place.moved)
        return place;
    // With "from" 0 0 0 and "to" 0 0 1 a distant light lands at 0 0 -10000, far behind the origin
    // on the line it shines along. The factor stretches the given direction without normalising
    // it, so a longer vector moves it further out.
    for (int e = 0; e < 3; ++e)
        place.at[e] = distant ? from[e] + (from[e] - to[e]) * 1e4f : positional ? from[e] : 0.0f;
    // what the place and colour now say is not passed on as well
    uint32_t kept = 0;
    for (uint32_t k = 0; k < p->nin; ++k) {
        const char* n = p->in[k].name;
        const bool used =
            strcasecmp(n, "lightcolor") == 0 ||
            ((positional || distant) && (strcasecmp(n, "from") == 0 || strcasecmp(n, "to") == 0));
        if (!used)
            p->in[kept++] = p->in[k];
    }
    p->nin = kept;
    return place;
}

void rq_LightSource(Reader* r, Cursor& c) {
    const char* name = nullptr;
    RtInt number = 0;
    ParamsHolder h;
    Params& p = h.p;
    // The parameters are only checked here. They are built later, since light_place may first take
    // some of them out of the list.
    if (!(take_string(c, &name, "a shader name") && take_int(c, &number, "a light number") &&
          take_params(c, &p) && check_params(r, &p, shape_single())))
        return;
    // Looked up before the light is made, so a full table is reported without leaving a light in
    // the target that no number leads to. A number already known needs no new slot.
    Light* l = find_light(r, number);
    if (l == nullptr && r->nlights == RIB_MAX_LIGHTS) {
        RIB_ERROR(r, "%s: more than %u lights", keyword(r), RIB_MAX_LIGHTS);
        return;
    }
    RtLightHandle handle = nullptr;
    const bool ambient = strcmp(name, "ambientlight") == 0;
    if (ambient) {
        if (!r->warned_ambient) {
            r->warned_ambient = true;
            ++r->warnings;
            message(r, r->req.line, r->req.col, "warning: ",
                    "%s: ambient light is not kept; such lights are left out here and below",
                    keyword(r));
        }
        // The number still gets a handle, so a later Illuminate finds the light and does not
        // report it as unknown.
        handle = RibTarget_checker()->LightSource(name, 0, nullptr, nullptr);
    } else {
        const LightPlace place = light_place(r, name, &p);
        if (!build_params(r, &p, shape_single()))
            return;
        if (place.moved) {
            // The block keeps the colour and translation from reaching the requests that follow.
            // The order inside matters: both have to be set before LightSource, which takes its
            // place and colour from the current state.
            T(r)->AttributeBegin();
            float colour[3] = {place.colour[0], place.colour[1], place.colour[2]};
            T(r)->Color(colour);
            T(r)->Translate(place.at[0], place.at[1], place.at[2]);
        }
        handle = T(r)->LightSource(name, p.n, p.tokens, p.values);
        if (place.moved)
            T(r)->AttributeEnd();
    }
    if (handle == nullptr)
        return;
    // A new slot is taken once a handle exists, so the table has no entries for lights that
    // failed.
    if (l == nullptr) {
        l = &r->lights[r->nlights++];
        l->number = number;
    }
    l->handle = handle;
    // Remembered so that Illuminate can leave this light out when the caller's target is in use.
    l->checked = r->skipped_frame || ambient;
}

void rq_Illuminate(Reader* r, Cursor& c) {
    RtInt number = 0, onoff = 0;
    if (!(take_int(c, &number, "a light number") && take_int(c, &onoff, "0 or 1") && no_more(c)))
        return;
    const Light* l = find_light(r, number);
    // An unknown number is an error, while a light that was merely checked is passed over quietly
    // unless the current target is not the caller's.
    if (l == nullptr)
        RIB_ERROR(r, "%s: no light number %d", keyword(r), number);
    else if (!l->checked || r->target != r->calls)
        T(r)->Illuminate(l->handle, onoff);
}

void rq_Surface(Reader* r, Cursor& c) {
    const char* name = nullptr;
    ParamsHolder h;
    Params& p = h.p;
    if (take_string(c, &name, "a shader name") && take_params(c, &p) &&
        shaped_params(c, &p, shape_single()))
        T(r)->Surface(name, p.n, p.tokens, p.values);
}

void rq_Displacement(Reader* r, Cursor& c) {
    const char* name = nullptr;
    ParamsHolder h;
    Params& p = h.p;
    if (take_string(c, &name, "a shader name") && take_params(c, &p) &&
        shaped_params(c, &p, shape_single()))
        T(r)->Displacement(name, p.n, p.tokens, p.values);
}

void rq_Declare(Reader* r, Cursor& c) {
    const char *name = nullptr, *text = nullptr;
    if (!take_string(c, &name, "a name"))
        return;
    // Remembered before the cursor moves, so a bad declaration is reported at its own text and not
    // at the name.
    const Arg* da = at_end(c) ? nullptr : arg(c);
    if (!(take_string(c, &text, "a declaration") && no_more(c)))
        return;
    Decl d{};
    if (name[0] == '\0' || strpbrk(name, " \t") != nullptr)
        RIB_ERROR(r, "%s: bad name \"%s\"", keyword(r), name);
    else if (!parse_declaration(text, &d))
        RIB_ERROR_AT(r, da->line, da->col, "%s: bad declaration \"%s\"", keyword(r), text);
    else if (declare(r, name, d) && d.array == 1 && strcasecmp(name, "Pw") != 0) {
        // the calls learn it here too, so that the echo declares it where
        // the file did
        RtToken token = nullptr;
        // Called for its Declare alone; the token is not used. Array types are left to the
        // reader's table, since build_params does not pass them on, and "Pw" reaches the Ri layer
        // as "P".
        ri_knows(r, name, d.type, d.vclass, &token);
    }
}

// ---- blocks

void read_requests(Reader* r);

// The one warning of a kind of block the system approximates.
void warn_block(Reader* r, bool* warned, const char* text) {
    // Each kind of block has its own flag, owned by the Reader, so a warning about solids does not
    // silence the one about motion.
    if (*warned)
        return;
    *warned = true;
    ++r->warnings;
    message(r, r->req.line, r->req.col, "warning: ", "%s", text);
}

void rq_MotionBegin(Reader* r, Cursor& c) {
    // the times: an array, or numbers one by one
    while (!at_end(c) && (arg(c)->kind == ARG_NUMBER || arg(c)->kind == ARG_NUMBERS))
        ++c.i;
    if (!no_more(c))
        return;
    if (r->motion) {
        RIB_ERROR(r, "%s: inside a motion block", keyword(r));
        return;
    }
    warn_block(r, &r->warned_motion,
               "MotionBegin: each motion block draws its first sample only; here and below");
    // From now on dispatch lets one request through and drops the others until MotionEnd.
    r->motion = true;
    r->motion_taken = false;
}

void rq_MotionEnd(Reader* r, Cursor& c) {
    if (!no_more(c))
        return;
    if (!r->motion)
        RIB_ERROR(r, "%s: without MotionBegin", keyword(r));
    r->motion = false;
}

void rq_SolidBegin(Reader* r, Cursor& c) {
    const char* op = nullptr;
    if (!(take_string(c, &op, "a solid operation") && no_more(c)))
        return;
    if (strcmp(op, "primitive") != 0 && strcmp(op, "union") != 0 &&
        strcmp(op, "intersection") != 0 && strcmp(op, "difference") != 0) {
        RIB_ERROR(r, "%s: unknown operation \"%s\"", keyword(r), op);
        return;
    }
    // A union or a plain primitive needs no warning, because drawing the parts is what it asks
    // for.
    if (strcmp(op, "intersection") == 0 || strcmp(op, "difference") == 0)
        warn_block(r, &r->warned_solid,
                   "SolidBegin: solids are drawn as the union of their parts; here and below");
    ++r->solids;
}

void rq_SolidEnd(Reader* r, Cursor& c) {
    if (!no_more(c))
        return;
    if (r->solids == 0)
        RIB_ERROR(r, "%s: without SolidBegin", keyword(r));
    else
        --r->solids;
}

// The key an object is known by: its number or its name.
bool object_key(Cursor& c, char* key, size_t size) {
    if (!at_end(c) && (arg(c)->kind == ARG_STRING || arg(c)->kind == ARG_STRINGS)) {
        const char* s = nullptr;
        if (!take_string(c, &s, "an object handle"))
            return false;
        // The leading quote keeps names and numbers apart: ObjectBegin "1" gets the key "1 with
        // the quote in front, and ObjectBegin 1 gets the bare 1. The buffers have two bytes more
        // than the longest string, for the quote and the terminating zero.
        snprintf(key, size, "\"%s", s);
        return true;
    }
    RtInt id = 0;
    if (!take_int(c, &id, "an object handle"))
        return false;
    snprintf(key, size, "%d", id);
    return true;
}

RibObject* find_object(Reader* r, const char* key) {
    // The keys are exact texts, so unlike declarations object names are told apart by case.
    for (uint32_t i = 0; i < r->nobjects; ++i)
        if (strcmp(r->objects[i].key, key) == 0)
            return &r->objects[i];
    return nullptr;
}

void object_free(RibObject* o) {
    // Each stored request owns its pools, so they go before the array that holds them.
    for (uint32_t i = 0; i < o->n; ++i)
        request_free(&o->reqs[i]);
    free(o->reqs);
    free(o->key);
    memset(o, 0, sizeof *o);
}

void rq_ObjectBegin(Reader* r, Cursor& c) {
    char key[RIB_MAX_STRING + 2];
    if (!(object_key(c, key, sizeof key) && no_more(c)))
        return;
    RibObject* o = find_object(r, key);
    if (o == nullptr) {
        if (!grow(&r->objects, &r->cap_objects, r->nobjects + 1, RIB_MAX_OBJECTS)) {
            RIB_ERROR(r, "%s: more than %u objects", keyword(r), RIB_MAX_OBJECTS);
            return;
        }
        // The slot may hold leftover bytes, as grow does not clear new memory, so it is zeroed
        // before the key and the list are used. If the key cannot be copied, the count goes back
        // down.
        o = &r->objects[r->nobjects++];
        memset(o, 0, sizeof *o);
        o->key = copy_text(key);
        if (o->key == nullptr) {
            --r->nobjects;
            RIB_ERROR(r, "%s: out of memory", keyword(r));
            return;
        }
    } else {
        // defined again: the new requests replace the old
        char* k = o->key;
        o->key = nullptr;
        object_free(o);
        o->key = k;
    }
    // From the next request on, read_requests stores instead of running, until ObjectEnd.
    r->recording = static_cast<int32_t>(o - r->objects);
}

// memcpy, for pools that are still null when they are empty
void copy_bytes(void* dst, const void* src, size_t bytes) {
    // memcpy must not be given null pointers even for zero bytes, hence the test.
    if (bytes > 0)
        memcpy(dst, src, bytes);
}

// A copy of the current request for an object's list.
bool record_request(Reader* r) {
    RibObject* o = &r->objects[r->recording];
    const Request& q = r->req;
    // Two limits: the numbers all stored requests hold together, and the number of requests in one
    // object.
    if (r->object_numbers + q.nnums > RIB_MAX_OBJECT_VALUES ||
        !grow(&o->reqs, &o->cap, o->n + 1, RIB_MAX_OBJECT_VALUES)) {
        RIB_ERROR(r, "ObjectBegin: objects of more than %u numbers", RIB_MAX_OBJECT_VALUES);
        return false;
    }
    // The slot is filled before `n` is raised, so a failed copy is not part of the object.
    Request* s = &o->reqs[o->n];
    memset(s, 0, sizeof *s);
    s->keyword = q.keyword;
    s->line = q.line;
    s->col = q.col;
    // One element more than needed in each pool, so that a null result means a failed allocation
    // for empty pools too. The struct was zeroed, so request_free can release whichever pools were
    // made.
    s->args = static_cast<Arg*>(malloc(sizeof(Arg) * (q.nargs + 1)));
    s->nums = static_cast<double*>(malloc(sizeof(double) * (q.nnums + 1)));
    s->reals = static_cast<float*>(malloc(sizeof(float) * (q.nnums + 1)));
    s->str_off = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * (q.nstrs + 1)));
    s->chars = static_cast<char*>(malloc(q.nchars + 1));
    if (s->args == nullptr || s->nums == nullptr || s->reals == nullptr || s->str_off == nullptr ||
        s->chars == nullptr) {
        request_free(s);
        RIB_ERROR(r, "ObjectBegin: out of memory");
        return false;
    }
    copy_bytes(s->args, q.args, sizeof(Arg) * q.nargs);
    copy_bytes(s->nums, q.nums, sizeof(double) * q.nnums);
    copy_bytes(s->reals, q.reals, sizeof(float) * q.nnums);
    copy_bytes(s->str_off, q.str_off, sizeof(uint32_t) * q.nstrs);
    copy_bytes(s->chars, q.chars, q.nchars);
    s->nargs = s->cap_args = q.nargs;
    s->nnums = s->cap_nums = q.nnums;
    s->nstrs = s->cap_strs = q.nstrs;
    s->nchars = s->cap_chars = q.nchars;
    r->object_numbers += q.nnums;
    ++o->n;
    return true;
}

void rq_ObjectEnd(Reader* r, Cursor& c) {
    // the recording loop ends an object; here there is none
    if (no_more(c))
        RIB_ERROR(r, "%s: without ObjectBegin", keyword(r));
}

void dispatch(Reader* r);

void rq_ObjectInstance(Reader* r, Cursor& c) {
    char key[RIB_MAX_STRING + 2];
    if (!(object_key(c, key, sizeof key) && no_more(c)))
        return;
    const RibObject* o = find_object(r, key);
    if (o == nullptr) {
        RIB_ERROR(r, "%s: no object %s", keyword(r), key[0] == '"' ? key + 1 : key);
        return;
    }
    // An object that contains an instance of itself runs into this limit instead of recursing
    // without end.
    if (r->instancing == RIB_MAX_NESTING) {
        RIB_ERROR(r, "%s: objects nested deeper than %u", keyword(r), RIB_MAX_NESTING);
        return;
    }
    // each request made from a copy: handlers may rewrite their text, and
    // an archive read in between reuses the request's pools
    const Request live = r->req;
    const uint32_t count = o->n;
    const ptrdiff_t index = o - r->objects;
    ++r->instancing;
    // Also ends when the error limit is reached, so a faulty object does not repeat its messages
    // once per request.
    for (uint32_t i = 0; i < count && r->errors < RIB_MAX_ERRORS; ++i) {
        // Clears the struct without freeing, because the pools now belong to `live`. Freeing them
        // here would take away the text of the request that is being run.
        memset(&r->req, 0, sizeof r->req);
        const Request& s = r->objects[index].reqs[i];
        Request& q = r->req;
        q.keyword = s.keyword;
        q.line = s.line;
        q.col = s.col;
        // The limits that applied when the request was first read need not be tested again. Asking
        // for one element more keeps the pools from staying null when a request has no arguments.
        bool ok = grow(&q.args, &q.cap_args, s.nargs + 1, UINT32_MAX) &&
                  grow(&q.nums, &q.cap_nums, s.nnums + 1, UINT32_MAX);
        uint32_t cap_reals = 0;
        ok = ok && grow(&q.reals, &cap_reals, s.nnums + 1, UINT32_MAX) &&
             grow(&q.str_off, &q.cap_strs, s.nstrs + 1, UINT32_MAX) &&
             grow(&q.chars, &q.cap_chars, s.nchars + 1, UINT32_MAX);
        // As in add_number, one capacity speaks for both arrays, so the smaller one is kept.
        if (q.cap_nums > cap_reals)
            q.cap_nums = cap_reals;
        if (ok) {
            copy_bytes(q.args, s.args, sizeof(Arg) * s.nargs);
            copy_bytes(q.nums, s.nums, sizeof(double) * s.nnums);
            copy_bytes(q.reals, s.reals, sizeof(float) * s.nnums);
            copy_bytes(q.str_off, s.str_off, sizeof(uint32_t) * s.nstrs);
            copy_bytes(q.chars, s.chars, s.nchars);
            q.nargs = s.nargs;
            q.nnums = s.nnums;
            q.nstrs = s.nstrs;
            q.nchars = s.nchars;
            dispatch(r);
        }
        // Releases this round's pools, whether or not the request ran.
        request_free(&r->req);
    }
    --r->instancing;
    // Gives the pools back to the reader, with the instance request's own place for messages that
    // follow.
    r->req = live;
}

// Reads an archive in place: its name relative to the including file's
// folder, then to the working directory.
void read_archive(Reader* r, const char* file) {
    if (r->narchives == RIB_MAX_ARCHIVES) {
        RIB_ERROR(r, "%s: archives nested deeper than %u", keyword(r), RIB_MAX_ARCHIVES);
        return;
    }
    char* path = nullptr;
    FILE* in = nullptr;
    const char* slash = strrchr(r->name, '/');
    // An absolute name is taken as it is. For "scenes/a.rib" reading "b.rib", the folder part with
    // its slash is 7 bytes and the first path tried is "scenes/b.rib".
    if (file[0] != '/' && slash != nullptr) {
        const size_t dir = static_cast<size_t>(slash - r->name) + 1;
        path = static_cast<char*>(malloc(dir + strlen(file) + 1));
        if (path != nullptr) {
            memcpy(path, r->name, dir);
            strcpy(path + dir, file);
            in = r->open(path, r->open_ctx);
            if (in == nullptr) {
                free(path);
                path = nullptr;
            }
        }
    }
    // Reached when there was no folder to try or the file was not there. The name as written is
    // then opened relative to the working directory.
    if (in == nullptr) {
        path = copy_text(file);
        if (path != nullptr)
            in = r->open(path, r->open_ctx);
    }
    // The path is needed after opening too, for the cycle check and as the name in messages, so a
    // missing one ends the request, with the file closed if it was opened.
    if (path == nullptr) {
        if (in != nullptr)
            fclose(in);
        RIB_ERROR(r, "%s: out of memory", keyword(r));
        return;
    }
    if (in == nullptr) {
        RIB_ERROR(r, "%s: cannot open \"%s\": %s", keyword(r), file, strerror(errno));
        free(path);
        return;
    }
    // Index 0 stands for the outermost input and i for archive i - 1, so one loop covers the whole
    // chain. Paths are compared as text; two spellings of one file count as different here, and
    // the nesting limit then ends the recursion.
    for (uint32_t i = 0; i <= r->narchives; ++i)
        if (strcmp(i == 0 ? r->input_name : r->archives[i - 1], path) == 0) {
            RIB_ERROR(r, "%s: \"%s\" is already being read (a cycle)", keyword(r), file);
            fclose(in);
            free(path);
            return;
        }
    // the including file's reading state waits on the heap
    struct Saved {
        RibLexer lx;
        RibToken tok;
        Request req;
        const char* name;
        bool motion, motion_taken;
    };
    // Kept on the heap since it contains a whole lexer buffer and token, which would add up on the
    // stack with nested archives.
    Saved* saved = static_cast<Saved*>(malloc(sizeof(Saved)));
    if (saved == nullptr) {
        RIB_ERROR(r, "%s: out of memory", keyword(r));
        fclose(in);
        free(path);
        return;
    }
    saved->lx = r->lx;
    saved->tok = r->tok;
    saved->req = r->req;
    saved->name = r->name;
    // The saved copy now holds the pools. The archive starts with empty ones, so its requests
    // cannot overwrite the text of the request that includes it, to which `file` still points.
    memset(&r->req, 0, sizeof r->req);
    r->archives[r->narchives++] = path;
    // Messages now carry the archive's path, and archives named inside it are looked up next to
    // it.
    r->name = path;
    RibLexer_init_file(&r->lx, in);
    // Returns at the end of the archive or at the error limit. Declarations, lights, objects and
    // the steps of the Basis set in there stay in force, as if the text stood in the including
    // file.
    read_requests(r);
    // Frees the pools the archive grew; the next lines put back those of the including request.
    request_free(&r->req);
    --r->narchives;
    r->lx = saved->lx;
    r->tok = saved->tok;
    r->req = saved->req;
    r->name = saved->name;
    free(saved);
    // Tested after the including state is back, so the error is reported at the request that named
    // the archive.
    if (ferror(in))
        RIB_ERROR(r, "%s: cannot read \"%s\"", keyword(r), file);
    fclose(in);
    free(path);
}

void rq_ReadArchive(Reader* r, Cursor& c) {
    const char* file = nullptr;
    if (take_string(c, &file, "an archive name") && no_more(c))
        read_archive(r, file);
}

void rq_Procedural(Reader* r, Cursor& c) {
    const char* kind = nullptr;
    if (!take_string(c, &kind, "a procedural name"))
        return;
    // Other procedurals are skipped with one warning and are not errors, so the rest of the scene
    // is still read.
    if (strcmp(kind, "DelayedReadArchive") != 0) {
        if (!r->warned_procedural) {
            r->warned_procedural = true;
            ++r->warnings;
            message(r, r->req.line, r->req.col,
                    "warning: ", "Procedural \"%s\" is not supported; skipped here and below",
                    kind);
        }
        return;
    }
    // ["file"] [bound]
    const Arg* a = at_end(c) ? nullptr : arg(c);
    // Only the bracketed form is accepted, and its first string is the file; further strings in
    // the array are ignored.
    if (a == nullptr || a->kind != ARG_STRINGS || a->count < 1) {
        fail_missing(c, "an array with the archive's name");
        return;
    }
    ++c.i;
    // Read to check the form of the request. The archive is read at once and not when the bound
    // comes into view.
    float bound[6];
    if (!take_floats(c, bound, 6, "a bound of 6 numbers") || !no_more(c))
        return;
    // `a` points into the argument array, which stays in place because the archive gets pools of
    // its own.
    read_archive(r, str_at(r, a->first));
}

// accepted without a word
void rq_version(Reader*, Cursor&) {}

// conditional blocks: the request loop skips them before a handler is asked
void rq_conditional(Reader*, Cursor&) {}

// The handler of each request; a request without one is skipped with one
// warning per name.
struct HandlerEntry {
    // Gives the place in the table, so the order of the entries below is free.
    RibRequest request;
    Handler handler;
};

// Requests with no entry here end up with a null handler, which read_requests turns into a
// warning. The conditional ones are listed although the loop deals with them first, so they do not
// count as unsupported.
constexpr HandlerEntry handler_entries[] = {
    {RIB_FRAMEBEGIN, rq_FrameBegin},
    {RIB_FRAMEEND, rq_FrameEnd},
    {RIB_WORLDBEGIN, rq_WorldBegin},
    {RIB_WORLDEND, rq_WorldEnd},
    {RIB_ATTRIBUTEBEGIN, rq_AttributeBegin},
    {RIB_ATTRIBUTEEND, rq_AttributeEnd},
    {RIB_TRANSFORMBEGIN, rq_TransformBegin},
    {RIB_TRANSFORMEND, rq_TransformEnd},
    {RIB_FORMAT, rq_Format},
    {RIB_FRAMEASPECTRATIO, rq_FrameAspectRatio},
    {RIB_SCREENWINDOW, rq_ScreenWindow},
    {RIB_CROPWINDOW, rq_CropWindow},
    {RIB_CLIPPING, rq_Clipping},
    {RIB_PERSPECTIVE, rq_Perspective},
    {RIB_PIXELSAMPLES, rq_PixelSamples},
    {RIB_PIXELFILTER, rq_PixelFilter},
    {RIB_PROJECTION, rq_Projection},
    {RIB_DISPLAY, rq_Display},
    {RIB_COLOR, rq_Color},
    {RIB_SHADINGRATE, rq_ShadingRate},
    {RIB_SIDES, rq_Sides},
    {RIB_BASIS, rq_Basis},
    {RIB_IDENTITY, rq_Identity},
    {RIB_TRANSFORM, rq_Transform},
    {RIB_CONCATTRANSFORM, rq_ConcatTransform},
    {RIB_TRANSLATE, rq_Translate},
    {RIB_SCALE, rq_Scale},
    {RIB_ROTATE, rq_Rotate},
    {RIB_SKEW, rq_Skew},
    {RIB_COORDINATESYSTEM, rq_CoordinateSystem},
    {RIB_COORDSYSTRANSFORM, rq_CoordSysTransform},
    {RIB_SPHERE, rq_Sphere},
    {RIB_PATCH, rq_Patch},
    {RIB_PATCHMESH, rq_PatchMesh},
    {RIB_POLYGON, rq_Polygon},
    {RIB_POINTSPOLYGONS, rq_PointsPolygons},
    {RIB_CURVES, rq_Curves},
    {RIB_CYLINDER, rq_Cylinder},
    {RIB_CONE, rq_Cone},
    {RIB_DISK, rq_Disk},
    {RIB_HYPERBOLOID, rq_Hyperboloid},
    {RIB_PARABOLOID, rq_Paraboloid},
    {RIB_TORUS, rq_Torus},
    {RIB_GENERALPOLYGON, rq_GeneralPolygon},
    {RIB_POINTSGENERALPOLYGONS, rq_PointsGeneralPolygons},
    {RIB_LIGHTSOURCE, rq_LightSource},
    {RIB_ILLUMINATE, rq_Illuminate},
    {RIB_SURFACE, rq_Surface},
    {RIB_DISPLACEMENT, rq_Displacement},
    {RIB_DECLARE, rq_Declare},
    {RIB_VERSION, rq_version},
    {RIB_MOTIONBEGIN, rq_MotionBegin},
    {RIB_MOTIONEND, rq_MotionEnd},
    {RIB_SOLIDBEGIN, rq_SolidBegin},
    {RIB_SOLIDEND, rq_SolidEnd},
    {RIB_OBJECTBEGIN, rq_ObjectBegin},
    {RIB_OBJECTEND, rq_ObjectEnd},
    {RIB_OBJECTINSTANCE, rq_ObjectInstance},
    {RIB_READARCHIVE, rq_ReadArchive},
    {RIB_PROCEDURAL, rq_Procedural},
    {RIB_IFBEGIN, rq_conditional},
    {RIB_ELSEIF, rq_conditional},
    {RIB_ELSE, rq_conditional},
    {RIB_IFEND, rq_conditional},
};

// A struct around the array, because a function cannot return a plain array.
struct HandlerTable {
    Handler of[RIB_REQUEST_COUNT];
};

constexpr HandlerTable make_handlers() {
    // Starts with null in each slot, which marks the requests nobody handles. If a request were
    // listed twice, the later entry would win.
    HandlerTable t{};
    for (const HandlerEntry& e : handler_entries)
        t.of[e.request] = e.handler;
    return t;
}

// Computed by the compiler, so the table is complete before any other code runs.
constexpr HandlerTable handlers = make_handlers();

void run_request(Reader* r) {
    // A fresh cursor at the first argument. The handler slot must not be null, which read_requests
    // has tested before the request was read.
    Cursor c{r, 0};
    handlers.of[r->req.keyword](r, c);
}

// ---- the request loop

void next(Reader* r) {
    RibLexer_next(&r->lx, &r->tok);
}

int find_keyword(const char* name) {
    // Compares with case, so "color" is not the request Color. The position found is the
    // RibRequest value, as the table is indexed by it.
    for (int k = 0; k < RIB_REQUEST_COUNT; ++k)
        if (strcmp(rib_keyword[k], name) == 0)
            return k;
    return -1;
}

void report_token_error(Reader* r) {
    // The lexer leaves its message in the token's text. It is passed through "%s", as it may
    // contain a percent sign from the input.
    RIB_ERROR_AT(r, r->tok.line, r->tok.col, "%s", r->tok.text);
}

// An array after its '[': numbers or strings up to ']'.
void read_array(Reader* r) {
    // Entered with '[' as the current token and left with the token after the closing ']'. From
    // the first error on `a` is null, and the rest is read without being stored, so that reading
    // resumes behind the array.
    Arg* a = add_arg(r, ARG_NUMBERS);
    // The place of the opening bracket, kept for the message about a missing ']'; by then the
    // current token is far from it.
    const uint32_t line = r->tok.line, col = r->tok.col;
    bool strings = false, numbers = false;
    uint32_t depth = 1; // a nested array is an error, but its ']' is not the end
    for (;;) {
        next(r);
        switch (r->tok.kind) {
        case RIB_TOKEN_CLOSE:
            // In [1 [2] 3] the first ']' brings the depth from 2 back to 1 and reading goes on;
            // the last one brings it to 0 and ends the array.
            if (--depth > 0)
                break;
            next(r);
            return;
        case RIB_TOKEN_NUMBER:
            if (strings) {
                RIB_ERROR_AT(r, r->tok.line, r->tok.col, "array mixes strings and numbers");
                // With the flag cleared and `a` null, the rest of the array is skipped, and the
                // number below is not added.
                strings = false;
                a = nullptr;
            }
            numbers = true;
            if (a != nullptr && add_number(r)) {
                // One real among the numbers makes the whole array a real one.
                a->integer = a->integer && r->tok.integer;
                ++a->count;
            } else {
                a = nullptr;
            }
            break;
        case RIB_TOKEN_STRING:
            if (numbers) {
                RIB_ERROR_AT(r, r->tok.line, r->tok.col, "array mixes strings and numbers");
                numbers = false;
                a = nullptr;
            }
            // The argument was made as numbers before its content was known. The first string
            // turns it over, and `first` has to follow to the string pool.
            if (!strings && a != nullptr) {
                a->kind = ARG_STRINGS;
                a->first = r->req.nstrs;
            }
            strings = true;
            if (a != nullptr && add_string(r))
                ++a->count;
            else
                a = nullptr;
            break;
        case RIB_TOKEN_OPEN:
            RIB_ERROR_AT(r, r->tok.line, r->tok.col, "nested array");
            a = nullptr;
            ++depth;
            break;
        case RIB_TOKEN_ERROR:
            report_token_error(r);
            a = nullptr;
            break;
        case RIB_TOKEN_NAME:
        case RIB_TOKEN_END:
            // The name or the end is left as the current token, so read_request sees it and stops
            // there. An array that was not closed thus costs one request.
            RIB_ERROR_AT(r, line, col, "array without ']'");
            return;
        }
    }
}

// Gathers the arguments of the request whose name is the current token, up
// to the next request name or the end; the name's token is then current.
void read_request(Reader* r, int kw) {
    Request* q = &r->req;
    q->keyword = kw;
    q->line = r->tok.line;
    q->col = r->tok.col;
    // Set back before the arguments are read, because errors among them mark the request, and
    // read_requests then does not run it.
    q->bad = false;
    // The memory stays with the pools; only the counters go back.
    q->nargs = q->nnums = q->nstrs = q->nchars = 0;
    next(r);
    for (;;) {
        Arg* a;
        switch (r->tok.kind) {
        case RIB_TOKEN_NAME:
        case RIB_TOKEN_END:
            return;
        case RIB_TOKEN_NUMBER:
            a = add_arg(r, ARG_NUMBER);
            if (a != nullptr && add_number(r)) {
                // The kinds have to agree with `count`: it stays 0 if the value could not be
                // stored, and the request is then bad and is not run.
                a->integer = r->tok.integer;
                a->count = 1;
            }
            next(r);
            break;
        case RIB_TOKEN_STRING:
            a = add_arg(r, ARG_STRING);
            if (a != nullptr && add_string(r))
                a->count = 1;
            next(r);
            break;
        case RIB_TOKEN_OPEN:
            // Reads past the closing bracket itself, so there is no step to the next token here as
            // in the other cases.
            read_array(r);
            break;
        case RIB_TOKEN_CLOSE:
            RIB_ERROR_AT(r, r->tok.line, r->tok.col, "']' without '['");
            next(r);
            break;
        case RIB_TOKEN_ERROR:
            report_token_error(r);
            next(r);
            break;
        }
    }
}

// Skips the arguments of a request that is not made; a malformed token among
// them is still reported.
void skip_request(Reader* r) {
    // Steps over the request's name first, and stops at the next name without consuming it. A
    // string is never taken for a name, since the lexer tells them apart.
    next(r);
    while (r->tok.kind != RIB_TOKEN_NAME && r->tok.kind != RIB_TOKEN_END) {
        if (r->tok.kind == RIB_TOKEN_ERROR)
            report_token_error(r);
        next(r);
    }
}

// Runs the current request, read and free of errors, as its place in the
// blocks around it asks.
void dispatch(Reader* r) {
    const int kw = r->req.keyword;
    if (r->motion && kw != RIB_MOTIONEND) {
        // the first sample stands for the block
        if (r->motion_taken)
            return;
        r->motion_taken = true;
    }
    // Defining an object while stored requests run would change the table they are being taken
    // from.
    if (r->instancing > 0 && kw == RIB_OBJECTBEGIN) {
        RIB_ERROR(r, "%s: inside an object instance", keyword(r));
        return;
    }
    // Counted before the request runs, including those that lead to further instances, so the
    // total bounds the work and not just the depth.
    if (r->instancing > 0 && ++r->replayed > RIB_MAX_REPLAYED) {
        RIB_ERROR(r, "ObjectInstance: more than %u requests made from objects", RIB_MAX_REPLAYED);
        return;
    }
    // requests that read others report through those
    const bool nests = kw == RIB_READARCHIVE || kw == RIB_PROCEDURAL || kw == RIB_OBJECTINSTANCE;
    // These run outside the begin and end pair below. The requests they lead to come through
    // dispatch themselves, each with a pair of its own, so the pairs do not nest and messages
    // carry the place of the inner request.
    if (nests) {
        run_request(r);
        return;
    }
    // Opens the span in which the target gathers what its calls report; request_end returns that
    // text, or null.
    r->target->request_begin();
    run_request(r);
    // what the calls reported, at the request's place
    const char* said = r->target->request_end();
    // Takes the text line by line. The last line may lack its newline, in which case its length
    // runs to the end of the text.
    for (const char* p = said; p != nullptr && *p != '\0';) {
        const char* end = strchr(p, '\n');
        const int len =
            static_cast<int>(end != nullptr ? end - p : static_cast<ptrdiff_t>(strlen(p)));
        // the Ri calls' own refusals are errors; the renderer's notes are not
        const bool error = (p[0] == 'R' && p[1] == 'i' && p[2] >= 'A' && p[2] <= 'Z') ||
                           strncmp(p, "Variable ", 9) == 0 ||
                           strncmp(p, "Engine_Render", 13) == 0;
        // Counted directly and not through RIB_ERROR, because each line is to be printed, while
        // the macro lets one error through per request.
        if (error) {
            ++r->errors;
        } else {
            ++r->warnings;
        }
        // The precision prints one line out of the longer text, which is not cut up.
        message(r, r->req.line, r->req.col, error ? "" : "warning: ", "%.*s", len, p);
        p = end != nullptr ? end + 1 : p + len;
    }
}

// Reads requests to the end of the current input.
void read_requests(Reader* r) {
    // Loads the first token. From here on the current token at the top of the loop is either a
    // request name or something stray between requests.
    next(r);
    while (r->tok.kind != RIB_TOKEN_END) {
        // Tested between requests, so the one that reached the limit has been finished. The errors
        // of an archive count towards the same total.
        if (r->errors >= RIB_MAX_ERRORS) {
            if (!r->stopped) {
                r->stopped = true;
                message(r, r->tok.line, r->tok.col, "", "stopped after %u errors", RIB_MAX_ERRORS);
            }
            return;
        }
        // Cleared for errors found before read_request, which sets its own: the macros stay silent
        // while the flag is set.
        r->req.bad = false;
        if (r->tok.kind != RIB_TOKEN_NAME) {
            // one message for a run of stray arguments
            RIB_ERROR_AT(r, r->tok.line, r->tok.col, "%s",
                         r->tok.kind == RIB_TOKEN_ERROR ? r->tok.text : "expected a request name");
            // Skips up to the next name. The flag is set by now, so malformed tokens in the same
            // run add no messages.
            skip_request(r);
            continue;
        }
        const int kw = find_keyword(r->tok.text);
        if (kw < 0) {
            RIB_ERROR_AT(r, r->tok.line, r->tok.col, "unknown request %s", r->tok.text);
            skip_request(r);
            continue;
        }
        // a conditional block is skipped whole, its nested ones with it
        if (r->skip_if > 0 || kw == RIB_IFBEGIN) {
            // The warning is given at the outermost IfBegin, once per read.
            if (kw == RIB_IFBEGIN && r->skip_if == 0 && !r->warned_if) {
                r->warned_if = true;
                ++r->warnings;
                message(r, r->tok.line, r->tok.col, "warning: ",
                        "IfBegin: conditions are not evaluated; conditional blocks are skipped "
                        "here and below");
            }
            if (kw == RIB_IFBEGIN)
                ++r->skip_if;
            else if (kw == RIB_IFEND)
                --r->skip_if;
            // Else and ElseIf come here as well while a block is skipped, so no branch of a
            // conditional is run.
            skip_request(r);
            continue;
        }
        // With skip_if at 0 there is no open block these could belong to.
        if (kw == RIB_ELSE || kw == RIB_ELSEIF || kw == RIB_IFEND) {
            RIB_ERROR_AT(r, r->tok.line, r->tok.col, "%s without IfBegin", r->tok.text);
            skip_request(r);
            continue;
        }
        // Tested before the arguments are gathered, so an unsupported request with huge arrays
        // costs no memory and cannot fail on a limit.
        if (handlers.of[kw] == nullptr) {
            if (!r->warned[kw]) {
                r->warned[kw] = true;
                ++r->warnings;
                message(r, r->tok.line, r->tok.col,
                        "warning: ", "%s is not supported; skipped here and below", r->tok.text);
            }
            skip_request(r);
            continue;
        }
        // Afterwards the next request's name is the current token, so each `continue` below goes
        // on correctly without reading a token.
        read_request(r, kw);
        if (r->req.bad)
            continue;
        if (r->recording >= 0) {
            if (kw == RIB_OBJECTEND) {
                // ObjectEnd is taken here and not stored. With arguments it is an error, and the
                // recording goes on.
                Cursor c{r, 0};
                if (no_more(c))
                    r->recording = -1;
            } else if (kw == RIB_OBJECTBEGIN) {
                RIB_ERROR(r, "%s: inside an object", keyword(r));
            } else {
                // Stored without running its handler, so wrong arguments inside an object are
                // reported when an instance is made.
                record_request(r);
            }
            continue;
        }
        dispatch(r);
    }
}

RibReadResult run(Reader* r) {
    // Comes before the first request, as parameters look their names up in the table it fills.
    add_standard_decls(r);
    read_requests(r);
    if (r->recording >= 0 && r->errors < RIB_MAX_ERRORS)
        RIB_ERROR_AT(r, r->tok.line, r->tok.col, "ObjectBegin without ObjectEnd");
    // The lexer is the outermost input's again by now. A failed read there is passed on as its
    // errno, while one in an archive has been counted as an error.
    return RibReadResult{r->errors, r->warnings, r->lx.read_error};
}

FILE* open_file(const char* path, void*) {
    // Opened as binary, so that line ends and byte counts reach the lexer unchanged.
    return fopen(path, "rb");
}

// Shared by the readers started later; reader_new copies it. The stream it returns is closed by
// read_archive with fclose, so a replacement has to return one that allows this.
FILE* (*open_hook)(const char*, void*) = open_file;

void* open_hook_ctx = nullptr;

Reader* reader_new(const char* name, FILE* diag, RibTarget* target) {
    // Zeroed memory is the starting state for most fields: no declarations, objects, lights or
    // warnings, empty pools, depth 0.
    Reader* r = static_cast<Reader*>(calloc(1, sizeof(Reader)));
    if (r == nullptr)
        return nullptr;
    // Borrowed, not copied: the caller's name has to last until the read ends.
    r->name = name != nullptr ? name : "-";
    r->diag = diag != nullptr ? diag : stderr;
    // Without a target the input is read and checked, and no drawing calls are made.
    r->target = target != nullptr ? target : RibTarget_checker();
    r->calls = r->target;
    // A mesh or curve that comes before any Basis request is counted with step 3 in both
    // directions.
    r->steps[0][0] = 3;
    r->steps[0][1] = 3;
    // 0 would be the first object, so "none" needs a value of its own.
    r->recording = -1;
    // Copied, so changing the hook during a read affects the next reader and not this one.
    r->open = open_hook;
    r->open_ctx = open_hook_ctx;
    r->input_name = r->name;
    return r;
}

RibReadResult reader_finish(Reader* r) {
    // The result is taken out by value, as the reader it comes from is freed below.
    const RibReadResult result = run(r);
    // The pools last used by a request are still allocated here, since read_request reuses them
    // and does not free them.
    request_free(&r->req);
    for (uint32_t i = 0; i < r->ndecls; ++i)
        free(r->decls[i].name);
    for (uint32_t i = 0; i < r->nri; ++i)
        free(r->ri[i].name);
    // attribute records keep pointing at the basis matrices, but nothing
    // reads them after the last world block has been rendered
    free(r->bases);
    // Each object owns its key and its stored requests; the array is freed after them.
    for (uint32_t i = 0; i < r->nobjects; ++i)
        object_free(&r->objects[i]);
    free(r->objects);
    free(r);
    return result;
}

} // namespace

void RibReader_set_frame_range(int32_t first, int32_t last) {
    // Both ends belong to the range, and it stays set for later reads. With `first` above `last`
    // no frame lies inside, so each one is checked only.
    frame_first = first;
    frame_last = last;
}

void RibReader_set_open(FILE* (*open)(const char* path, void* ctx), void* ctx) {
    // Null brings back fopen and drops the context too, so a stale pointer is not kept beside the
    // default function.
    open_hook = open != nullptr ? open : open_file;
    open_hook_ctx = open != nullptr ? ctx : nullptr;
}

RibReadResult RibReader_read_file(FILE* in, const char* name, FILE* diag, RibTarget* target) {
    // The stream stays the caller's: it is read here but not closed.
    Reader* r = reader_new(name, diag, target);
    if (r == nullptr)
        return RibReadResult{1, 0, 0};
    RibLexer_init_file(&r->lx, in);
    return reader_finish(r);
}

RibReadResult RibReader_read_memory(const char* data, size_t size, const char* name, FILE* diag,
                                    RibTarget* target) {
    // A null reader means out of memory, reported as a result with one error and no message, since
    // there is nowhere to keep the diagnostic stream.
    Reader* r = reader_new(name, diag, target);
    if (r == nullptr)
        return RibReadResult{1, 0, 0};
    // The block is not copied as a whole; the lexer reads from it chunk by chunk, so it has to
    // stay valid until reader_finish returns. Archives named in it are still opened as files,
    // relative to `name`.
    RibLexer_init_memory(&r->lx, data, size);
    return reader_finish(r);
}
