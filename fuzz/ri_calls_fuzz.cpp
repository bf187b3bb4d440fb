// Fuzz target of the Ri calls: the input decodes into a sequence of calls
// with random nesting, counts at the ends of the int range and at the
// interface's limits, null arrays, NaN, infinite and huge numbers, odd
// strings and parameter lists, rendered into very small pictures, with the
// heap running out after a chosen number of allocations. Whatever the
// sequence, nothing may crash, overflow or read outside the arrays it was
// given.
//
// Structure: the input is a list of records, each a length byte and that
// many bytes. The first record is the header (the palette of numbers, the
// allocation that fails); every other record is one call, decoded from its
// own bytes (reading past them gives zeros). The custom mutator below works
// on whole records (insert, delete, copy, swap, a run repeated) as well as
// on the bytes of one, so a change to one call leaves the others as they
// were.
//
// The caller's side of the interface is kept: every value array holds as many
// values as the call copies (a parameter list with a count beyond the value
// buffer gets a smaller count), vertex indices point into the point buffer,
// and light handles are those RiLightSource returned.
#include <sys/mman.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include <vector>

#include "board/regs.h"
#include "board/sim/sim.h"
#include "core/jmalloc.h"
#include "core/var.h"
#include "render/drivers.h"
#include "render/frame.h"
#include "ri.h"
#include "ri/engine.h"
#include "scene/object.h"
#include "scene/patchmesh.h"

namespace {

constexpr int kMaxCalls = 64;
// elements of the largest type (a matrix) the value buffer holds
constexpr int kCap = 256;
constexpr int kMaxPairs = 4;
// accepted pictures beyond this many pixels are made small before they are
// rendered: a large frame costs time, not coverage
constexpr uint64_t kMaxFuzzPixels = 32 * 32;
// zero vertex counts for calls with counts up to the interface's limits
constexpr RtInt kManyCounts = 1 << 20;

class Input {
  public:
    Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool done() const { return p_ >= end_; }
    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    uint32_t word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w = w << 8 | byte();
        return w;
    }
    template <typename T, size_t N> T pick(const T (&table)[N]) { return table[byte() % N]; }

  private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// Ordinary numbers, then the hostile ones. Extreme transforms dice at the
// largest counts, so they come up now and then rather than in every call.
const float kFloats[] = {0.0f,  1.0f,  -1.0f, 0.5f,   2.0f,    3.0f,   5.0f,  10.0f,
                         20.0f, 45.0f, 90.0f, 360.0f, -360.0f, 0.001f, 1.33f, -0.5f};
const float kHostileFloats[] = {-0.0f,
                                1e-30f,
                                1e30f,
                                1e38f,
                                -1e38f,
                                std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::min(),
                                std::numeric_limits<float>::denorm_min(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()};

const RtInt kInts[] = {0,    1,     2,      3,    4,    5,       7,       10,
                       12,   16,    -1,     -2,   -4,   INT_MIN, INT_MAX, 46341,
                       1001, 65536, -20000, 8192, 8200, 640,     100000,  INT_MIN + 1};

// Shading rates from 4 up, mostly large ones, or none that is usable: the
// rate 0 every new attribute record starts with dices at the largest counts,
// which the unit tests cover and which would make each run slow.
const float kRates[] = {16.0f,
                        32.0f,
                        100.0f,
                        1000.0f,
                        4.0f,
                        8.0f,
                        -1.0f,
                        std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()};

const char* const kStrings[] = {
    "",
    "P",
    "Cs",
    "Qarn",
    "bogus",
    "%s%s%n",
    "matte",
    "distantlight",
    "R:\\ri000.tif",
    "caf\xc3\xa9 \xff\x01",
    "a very long name that goes on and on and on and on and on and on and on and on and on and on"};

const char* const kDeclarations[] = {
    "uniform string", "varying float",  "vertex point", "uniform matrix",
    "constant color", "varying hpoint", "uniform",      "",
    "bogus type",     "varying  float", " float",       "uniform integer"};

RtBasis* const kBases[] = {&RiBezierBasis, &RiBSplineBasis, &RiCatmullRomBasis, &RiHermiteBasis,
                           &RiPowerBasis};

// A token: a standard name global (as the current RiBegin set it), an equal
// text elsewhere, one of the interface's tokens, a string, or null.
RtToken token(Input& in) {
    switch (in.byte() % 20) {
    case 0:
        return RI_P;
    case 1:
        return RI_CS;
    case 2:
        return RI_N;
    case 3:
        return RI_ST;
    case 4:
        return RI_PW;
    case 5:
        return RI_CONSTANTWIDTH;
    case 6:
        return RI_BILINEAR;
    case 7:
        return RI_BICUBIC;
    case 8:
        return RI_PERIODIC;
    case 9:
        return RI_NONPERIODIC;
    case 10:
        return RI_PERSPECTIVE;
    case 11:
        return RI_ORTHOGRAPHIC;
    case 12:
        return RI_FOV;
    case 13:
        return RI_RGBA;
    case 14:
        return RI_FRAMEBUFFER;
    case 15:
        return nullptr;
    default:
        return in.pick(kStrings);
    }
}

RtToken patch_type(Input& in) {
    switch (in.byte() % 4) {
    case 0:
        return RI_BILINEAR;
    case 1:
        return RI_BICUBIC;
    case 2:
        return nullptr;
    default:
        return in.pick(kStrings);
    }
}

RtToken wrap(Input& in) {
    switch (in.byte() % 4) {
    case 0:
        return RI_PERIODIC;
    case 1:
        return RI_NONPERIODIC;
    case 2:
        return nullptr;
    default:
        return in.pick(kStrings);
    }
}

float number(Input& in) {
    const uint8_t b = in.byte();
    if (b < 224)
        return kFloats[b % (sizeof kFloats / sizeof kFloats[0])];
    if (b < 248)
        return kHostileFloats[b % (sizeof kHostileFloats / sizeof kHostileFloats[0])];
    const uint32_t w = in.word();
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

RtInt integer(Input& in) {
    const uint8_t b = in.byte();
    if (b < 224)
        return kInts[b % (sizeof kInts / sizeof kInts[0])];
    return static_cast<RtInt>(in.word());
}

// n, or n folded into 0..limit when it is larger.
RtInt bounded(RtInt n, RtInt limit) {
    if (n <= limit)
        return n;
    return static_cast<RtInt>(static_cast<uint32_t>(n) % static_cast<uint32_t>(limit + 1));
}

constexpr int32_t kMaxMeshPatches = 16;

// Patches of all the meshes with control points in one input: each patch
// may dice at the clamp, so a mesh repeated forty times took 17 s.
constexpr int64_t kInputMeshPatches = 64;

// The patches of a mesh of nu x nv points; more than kMaxMeshPatches when
// the points would not fit the buffer.
int64_t mesh_patches(RtToken type, RtInt nu, RtToken uwrap, RtInt nv, RtToken vwrap) {
    if (int64_t{nu} * nv > kCap)
        return kMaxMeshPatches + 1;
    const AttributeRecord* attr = pG != nullptr ? pG->attributes : nullptr;
    int32_t nup = 0;
    int32_t nvp = 0;
    Patchmesh_counts(type, nu, uwrap, nv, vwrap, attr != nullptr ? attr->ustep : 3,
                     attr != nullptr ? attr->vstep : 3, &nup, &nvp, nullptr, nullptr);
    return int64_t{nup} * nvp;
}

struct Values {
    // kCap matrices from any of the first 16 floats
    float floats[kCap * 16 + 16];
    // as many strings, for the values of variables declared strings
    RtString strings[kCap * 16 + 16];
    RtInt indices[kCap];
    RtInt counts[8];
    RtInt loop_verts[16];
    RtLightHandle lights[16];
    int nlights = 0;
    int64_t mesh_patches = 0;
    // zeros, mapped rather than static so that the leak checker, which scans
    // static data and heap blocks after many inputs, does not read them
    RtInt* many = nullptr;
    // counts up to the limits only when the heap runs out early: a million
    // objects made and drawn would take seconds
    RtInt many_limit = 64;
    // handles of object definitions, kept across jobs: a stale one is refused
    RtObjectHandle objects[4] = {};
};

struct Pairs {
    RtInt n = 0;
    RtToken tokens[kMaxPairs] = {};
    RtPointer values[kMaxPairs] = {};
};

// True for a token declared a string now: its values are strings.
bool string_token(RtToken t) {
    if (t == nullptr || std::strchr(t, ' ') != nullptr)
        return false;
    const Var* var = VarListFindByName(&engine.declared, t);
    return var != nullptr && var->etype == VAR_TYPE_STRING;
}

// A parameter list whose values point into the float buffer, or the string
// buffer for a variable declared a string (or are null).
Pairs pairs(Input& in, Values& v) {
    Pairs p;
    p.n = in.byte() % (kMaxPairs + 1);
    for (RtInt i = 0; i < p.n; ++i) {
        p.tokens[i] = token(in);
        const uint8_t at = in.byte();
        if (at == 255)
            p.values[i] = nullptr;
        else if (string_token(p.tokens[i]))
            p.values[i] = &v.strings[at % 16];
        else
            p.values[i] = &v.floats[at % 16];
    }
    return p;
}

// Display parameters are strings.
Pairs string_pairs(Input& in) {
    Pairs p;
    p.n = in.byte() % (kMaxPairs + 1);
    for (RtInt i = 0; i < p.n; ++i) {
        p.tokens[i] = token(in);
        p.values[i] = const_cast<char*>(in.pick(kStrings));
    }
    return p;
}

void point(Input& in, RtPoint p) {
    p[0] = number(in);
    p[1] = number(in);
    p[2] = number(in);
}

void matrix(Input& in, RtMatrix m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = number(in);
}

// A world end renders: an accepted picture is made small first.
void world_end() {
    uint32_t width = 0;
    uint32_t height = 0;
    if (pG != nullptr && pG->options != nullptr &&
        Engine_context_get(&engine, CONTEXT_SLOT_LEVEL) == CONTEXT_WORLD &&
        Render_picture_size(pG->options, &width, &height) &&
        Render_frame_bytes(width, height) <= RENDER_MAX_FRAME_BYTES &&
        uint64_t{width} * height > kMaxFuzzPixels)
        RiFormat(32, 24, 1.0f);
    RiWorldEnd();
}

// Releases the lights of the job that ended: a new RiBegin forgets them,
// though a client may still hold their handles (which RiIlluminate refuses).
void release_lights() {
    for (LinkedList* n = LinkedList_find_first(engine.lights.objects); n != nullptr; n = n->next)
        Light_free(static_cast<Object*>(n->data));
    LinkedList_free(engine.lights.objects);
    engine.lights = Scene{};
}

void begin(Input& in) {
    if (Engine_context_get(&engine, CONTEXT_SLOT_LEVEL) == CONTEXT_NONE)
        release_lights();
    const uint8_t how = in.byte() % 4;
    // the RIB text is written (and discarded) in most runs; the error stream
    // takes it in a few
    RiBegin(how == 0 ? RI_NULL : how == 1 ? "/nonexistent/dir/out.rib" : "/dev/null");
    if (Engine_context_get(&engine, CONTEXT_SLOT_LEVEL) == CONTEXT_BEGIN)
        RiShadingRate(32.0f);
}

const RtFilterFunc kFilters[] = {RiBoxFilter,      RiTriangleFilter, RiCatmullRomFilter,
                                 RiGaussianFilter, RiSincFilter,     nullptr};

// The quadrics, in their array or variadic form.
void quadric(Input& in, Values& v) {
    const uint8_t which = in.byte();
    float a[5];
    for (float& f : a)
        f = number(in);
    RtPoint p1, p2;
    point(in, p1);
    point(in, p2);
    Pairs p = pairs(in, v);
    const bool va = in.byte() % 4 == 0;
    const RtToken t = p.n > 0 ? p.tokens[0] : RI_NULL;
    const RtPointer val = p.values[0];
    switch (which % 6) {
    case 0:
        if (va)
            RiCylinder(a[0], a[1], a[2], a[3], t, val, RI_NULL);
        else
            RiCylinderV(a[0], a[1], a[2], a[3], p.n, p.tokens, p.values);
        break;
    case 1:
        if (va)
            RiCone(a[0], a[1], a[2], t, val, RI_NULL);
        else
            RiConeV(a[0], a[1], a[2], p.n, p.tokens, p.values);
        break;
    case 2:
        if (va)
            RiDisk(a[0], a[1], a[2], t, val, RI_NULL);
        else
            RiDiskV(a[0], a[1], a[2], p.n, p.tokens, p.values);
        break;
    case 3:
        if (va)
            RiHyperboloid(p1, p2, a[0], t, val, RI_NULL);
        else
            RiHyperboloidV(p1, p2, a[0], p.n, p.tokens, p.values);
        break;
    case 4:
        if (va)
            RiParaboloid(a[0], a[1], a[2], a[3], t, val, RI_NULL);
        else
            RiParaboloidV(a[0], a[1], a[2], a[3], p.n, p.tokens, p.values);
        break;
    default:
        if (va)
            RiTorus(a[0], a[1], a[2], a[3], a[4], t, val, RI_NULL);
        else
            RiTorusV(a[0], a[1], a[2], a[3], a[4], p.n, p.tokens, p.values);
        break;
    }
}

// The calls nothing here implements that take a name and a parameter list:
// those of one signature by table, in the order the input's byte picks them.
using NamedListCall = RtVoid (*)(RtToken, RtInt, RtToken[], RtPointer[]);
const NamedListCall kNamedListCalls[] = {RiOptionV,   RiAttributeV,   RiHiderV,
                                         RiImagerV,   RiAtmosphereV,  RiInteriorV,
                                         RiExteriorV, RiDeformationV, RiGeometryV};
constexpr unsigned kNamedListCount = sizeof kNamedListCalls / sizeof kNamedListCalls[0];

void unsupported_list(Input& in, Values& v) {
    const unsigned which = in.byte() % (kNamedListCount + 3);
    const RtToken name = in.byte() == 255 ? nullptr : in.pick(kStrings);
    Pairs p = pairs(in, v);
    if (which < kNamedListCount)
        kNamedListCalls[which](name, p.n, p.tokens, p.values);
    else if (which == kNamedListCount)
        RiAreaLightSourceV(name, p.n, p.tokens, p.values);
    else if (which == kNamedListCount + 1)
        RiReadArchiveV(name, nullptr, p.n, p.tokens, p.values);
    else
        RiMakeTextureV(name, in.pick(kStrings), wrap(in), wrap(in), in.pick(kFilters), number(in),
                       number(in), p.n, p.tokens, p.values);
}

// The calls nothing here implements that take numbers, a token or a small array.
void unsupported_simple(Input& in, Values& v) {
    const uint8_t which = in.byte();
    float a[6];
    for (float& f : a)
        f = number(in);
    const uint8_t at = in.byte();
    float* array = at == 255 ? nullptr : &v.floats[at % 16];
    switch (which % 16) {
    case 0:
        RiShutter(a[0], a[1]);
        break;
    case 1:
        RiExposure(a[0], a[1]);
        break;
    case 2:
        RiPixelVariance(a[0]);
        break;
    case 3:
        RiQuantize(token(in), integer(in), integer(in), integer(in), a[0]);
        break;
    case 4:
        RiRelativeDetail(a[0]);
        break;
    case 5:
        RiDepthOfField(a[0], a[1], a[2]);
        break;
    case 6:
        RiClippingPlane(a[0], a[1], a[2], a[3], a[4], a[5]);
        break;
    case 7:
        RiShadingInterpolation(token(in));
        break;
    case 8:
        RiMatte(static_cast<RtBoolean>(integer(in)));
        break;
    case 9:
        RiOpacity(array);
        break;
    case 10:
        if (in.byte() % 2 == 0)
            RiBound(array);
        else
            RiDetail(array);
        break;
    case 11:
        RiDetailRange(a[0], a[1], a[2], a[3]);
        break;
    case 12:
        RiGeometricApproximation(token(in), a[0]);
        break;
    case 13:
        RiTextureCoordinates(a[0], a[1], a[2], a[3], a[4], a[5], a[0], a[1]);
        break;
    case 14:
        if (in.byte() % 2 == 0)
            RiSolidBegin(token(in));
        else
            RiSolidEnd();
        break;
    default: {
        // up to 8 samples of 3 numbers each way
        const RtInt n = static_cast<RtInt>(in.byte() % 10) - 1;
        RiColorSamples(n, array, at == 254 ? nullptr : &v.floats[16]);
        break;
    }
    }
}

// Small counts for the arrays of the unsupported geometry: 0..max, or -1.
RtInt small(Input& in, int max) {
    return static_cast<RtInt>(in.byte() % (max + 2)) - 1;
}

// The procedurals' data: strings, as the standard ones take them.
char* proc_strings[2] = {const_cast<char*>("a.rib"), const_cast<char*>("")};
int procedural_frees = 0;
void procedural_free(RtPointer) {
    ++procedural_frees;
}

// Points, the geometry nothing here implements, and the variadic forms of
// the meshes, with arrays as long as their counts say.
void more_geometry(Input& in, Values& v) {
    const uint8_t which = in.byte();
    Pairs p = pairs(in, v);
    const RtToken t = p.n > 0 ? p.tokens[0] : RI_NULL;
    const RtPointer val = p.values[0];
    RtInt ints[16];
    for (RtInt& i : ints)
        i = small(in, 4);
    switch (which % 10) {
    case 0: {
        RtInt n = integer(in);
        if (p.n > 0)
            n = bounded(n, kCap);
        if (in.byte() % 4 == 0)
            RiPoints(n, t, val, RI_NULL);
        else
            RiPointsV(n, p.n, p.tokens, p.values);
        break;
    }
    case 1: {
        // knots of nu + uorder numbers, up to 8 x 8 points
        const RtInt nu = small(in, 8), uorder = small(in, 5), nv = small(in, 8),
                    vorder = small(in, 5);
        const float a = number(in), b = number(in);
        float* uknot = in.byte() == 255 ? nullptr : &v.floats[in.byte() % 16];
        if (in.byte() % 4 == 0)
            RiNuPatch(nu, uorder, uknot, a, b, nv, vorder, &v.floats[16], b, a, t, val, RI_NULL);
        else
            RiNuPatchV(nu, uorder, uknot, a, b, nv, vorder, &v.floats[16], b, a, p.n, p.tokens,
                       p.values);
        break;
    }
    case 2: {
        // up to 3 loops of up to 2 curves of order and points up to 4
        const RtInt nloops = small(in, 3);
        RtInt ncurves[3], order[6], n[6];
        for (RtInt& c : ncurves)
            c = small(in, 2);
        for (RtInt& c : order)
            c = small(in, 4);
        for (RtInt& c : n)
            c = small(in, 4);
        const uint8_t nulls = in.byte();
        RiTrimCurve(nloops, nulls == 1 ? nullptr : ncurves, order, v.floats, &v.floats[64],
                    &v.floats[128], nulls == 2 ? nullptr : n, &v.floats[192], &v.floats[256],
                    nulls == 3 ? nullptr : &v.floats[320]);
        break;
    }
    case 3: {
        // up to 4 faces of up to 4 corners; up to 2 tags of up to 4 arguments each
        const RtInt nfaces = small(in, 4);
        for (int i = 0; i < 16; ++i)
            v.indices[i] = static_cast<RtInt>(in.byte() % kCap);
        const RtInt ntags = small(in, 2);
        RtToken tags[2] = {in.pick(kStrings), token(in)};
        const uint8_t nulls = in.byte();
        RtInt* nverts = nulls == 1 ? nullptr : ints;
        RtInt* nargs = nulls == 2 ? nullptr : &ints[4];
        const RtToken scheme = token(in);
        if (nulls == 3)
            RiSubdivisionMesh(scheme, nfaces, nverts, v.indices, ntags, tags, nargs, &ints[8],
                              v.floats, t, val, RI_NULL);
        else
            RiSubdivisionMeshV(scheme, nfaces, nverts, v.indices, ntags, tags, nargs, &ints[8],
                               v.floats, p.n, p.tokens, p.values);
        break;
    }
    case 4: {
        const RtInt nleaf = p.n > 0 ? small(in, 16) : integer(in);
        const RtInt ncode = small(in, 16), nflt = small(in, 16), nstr = small(in, 2);
        RtToken strs[2] = {in.pick(kStrings), token(in)};
        if (in.byte() % 4 == 0)
            RiBlobby(nleaf, ncode, ints, nflt, v.floats, nstr, strs, t, val, RI_NULL);
        else
            RiBlobbyV(nleaf, ncode, ints, nflt, v.floats, nstr, strs, p.n, p.tokens, p.values);
        break;
    }
    case 5: {
        const RtProcSubdivFunc subdivide[] = {RiProcDelayedReadArchive, RiProcRunProgram,
                                              RiProcDynamicLoad, nullptr};
        const uint8_t how = in.byte();
        RiProcedural(proc_strings, how == 255 ? nullptr : &v.floats[how % 16], in.pick(subdivide),
                     in.byte() % 2 == 0 ? procedural_free : nullptr);
        if (in.byte() % 2 == 0)
            RiProcDelayedReadArchive(proc_strings, number(in));
        break;
    }
    case 6: {
        const char* px = in.pick(kStrings);
        const RtFilterFunc filter = in.pick(kFilters);
        const float a = number(in), b = number(in), c = number(in);
        switch (in.byte() % 4) {
        case 0:
            RiMakeBumpV(px, in.pick(kStrings), wrap(in), wrap(in), filter, a, b, p.n, p.tokens,
                        p.values);
            break;
        case 1:
            RiMakeLatLongEnvironmentV(px, in.pick(kStrings), filter, a, b, p.n, p.tokens, p.values);
            break;
        case 2:
            RiMakeCubeFaceEnvironmentV(px, px, in.pick(kStrings), px, px, px, in.pick(kStrings), c,
                                       filter, a, b, p.n, p.tokens, p.values);
            break;
        default:
            RiMakeShadowV(px, in.pick(kStrings), p.n, p.tokens, p.values);
            break;
        }
        break;
    }
    case 7:
        // the format is the harness's own, the text the input's
        RiArchiveRecord(in.pick(kStrings), const_cast<char*>("%s %d"), in.pick(kStrings),
                        integer(in));
        break;
    case 8: {
        // the variadic forms of the meshes, with one pair at most
        for (int i = 0; i < 64; ++i)
            v.indices[i] = static_cast<RtInt>(in.byte() % kCap);
        const RtInt npolys = small(in, 4);
        switch (in.byte() % 3) {
        case 0:
            RiPointsPolygons(npolys, ints, v.indices, t, val, RI_NULL);
            break;
        case 1: {
            // up to 3 loops a polygon, whose counts are the 12 after
            RtInt loops[4];
            for (int i = 0; i < 4; ++i)
                loops[i] = ints[i] > 3 ? 3 : ints[i];
            RiPointsGeneralPolygons(npolys, loops, &ints[4], v.indices, t, val, RI_NULL);
            break;
        }
        default:
            RiCurves(token(in), npolys, ints, wrap(in), t, val, RI_NULL);
            break;
        }
        break;
    }
    default: {
        // the variadic forms of the options, with one pair at most
        const RtToken name = in.pick(kStrings);
        switch (in.byte() % 4) {
        case 0:
            RiProjection(token(in), t, val, RI_NULL);
            break;
        case 1:
            RiOption(name, t, val, RI_NULL);
            break;
        case 2:
            RiAttribute(name, t, val, RI_NULL);
            break;
        default:
            RiDisplacement(name, t, val, RI_NULL);
            break;
        }
        break;
    }
    }
}

void call(Input& in, Values& v) {
    switch (in.byte() % 60) {
    case 0:
        begin(in);
        break;
    case 1:
        RiEnd();
        break;
    case 2:
        RiFrameBegin(integer(in));
        break;
    case 3:
        RiFrameEnd();
        break;
    case 4:
        RiWorldBegin();
        break;
    case 5:
        world_end();
        break;
    case 6:
        RiAttributeBegin();
        break;
    case 7:
        RiAttributeEnd();
        break;
    case 8:
        RiTransformBegin();
        break;
    case 9:
        RiTransformEnd();
        break;
    case 10: {
        // small resolutions mostly, the ends of the range now and then
        const bool small = in.byte() % 4 != 0;
        const RtInt x = small ? static_cast<RtInt>(in.byte() % 66) - 1 : integer(in);
        const RtInt y = small ? static_cast<RtInt>(in.byte() % 66) - 1 : integer(in);
        RiFormat(x, y, number(in));
        break;
    }
    case 11:
        RiFrameAspectRatio(number(in));
        break;
    case 12: {
        const float l = number(in), r = number(in), b = number(in), t = number(in);
        RiScreenWindow(l, r, b, t);
        break;
    }
    case 13: {
        const float x0 = number(in), x1 = number(in), y0 = number(in), y1 = number(in);
        RiCropWindow(x0, x1, y0, y1);
        break;
    }
    case 14: {
        const RtToken name = token(in);
        Pairs p = pairs(in, v);
        RiProjectionV(name, p.n, p.tokens, p.values);
        break;
    }
    case 15: {
        const RtToken name = in.pick(kStrings);
        const RtToken type = token(in);
        const RtToken mode = token(in);
        Pairs p = string_pairs(in);
        RiDisplayV(name, type, mode, p.n, p.tokens, p.values);
        break;
    }
    case 16: {
        const float n = number(in), f = number(in);
        RiClipping(n, f);
        break;
    }
    case 17:
        RiPerspective(number(in));
        break;
    case 18: {
        const uint8_t at = in.byte();
        RiColor(at == 255 ? nullptr : &v.floats[at % 16]);
        break;
    }
    case 19:
        RiShadingRate(in.pick(kRates));
        break;
    case 20: {
        RtBasis* u = in.pick(kBases);
        const RtInt us = integer(in);
        RtBasis* vb = in.pick(kBases);
        const RtInt vs = integer(in);
        const uint8_t nulls = in.byte();
        RiBasis(nulls == 1 ? nullptr : *u, us, nulls == 2 ? nullptr : *vb, vs);
        break;
    }
    case 21:
        RiSides(integer(in));
        break;
    case 22:
        RiIdentity();
        break;
    case 23:
    case 24: {
        RtMatrix m;
        matrix(in, m);
        const uint8_t how = in.byte();
        if (how % 2 == 0)
            RiTransform(how == 254 ? nullptr : m);
        else
            RiConcatTransform(how == 255 ? nullptr : m);
        break;
    }
    case 25: {
        const float x = number(in), y = number(in), z = number(in);
        RiTranslate(x, y, z);
        break;
    }
    case 26: {
        const float x = number(in), y = number(in), z = number(in);
        RiScale(x, y, z);
        break;
    }
    case 27: {
        const float a = number(in), x = number(in), y = number(in), z = number(in);
        RiRotate(a, x, y, z);
        break;
    }
    case 28: {
        float s[7];
        for (float& f : s)
            f = number(in);
        RiSkew(s[0], s[1], s[2], s[3], s[4], s[5], s[6]);
        break;
    }
    case 29: {
        RiCoordinateSystem(token(in));
        // points of the caller's own, or none
        const RtToken from = token(in);
        const RtToken to = token(in);
        const RtInt n = static_cast<RtInt>(in.byte() % 20) - 2;
        RiTransformPoints(from, to, n,
                          in.byte() % 4 == 0 ? nullptr : reinterpret_cast<RtPoint*>(v.floats));
        break;
    }
    case 30:
        RiCoordSysTransform(token(in));
        break;
    case 31: {
        const float r = number(in), z0 = number(in), z1 = number(in), t = number(in);
        Pairs p = pairs(in, v);
        if (in.byte() % 4 == 0)
            RiSphere(r, z0, z1, t, p.n > 0 ? p.tokens[0] : RI_NULL, p.values[0], RI_NULL);
        else
            RiSphereV(r, z0, z1, t, p.n, p.tokens, p.values);
        break;
    }
    case 32: {
        const RtToken type = patch_type(in);
        Pairs p = pairs(in, v);
        RiPatchV(type, p.n, p.tokens, p.values);
        break;
    }
    case 33: {
        const RtToken type = patch_type(in);
        RtInt nu = integer(in);
        const RtToken uw = wrap(in);
        RtInt nv = integer(in);
        const RtToken vw = wrap(in);
        Pairs p = pairs(in, v);
        // counts beyond the buffer only without values to copy; and with
        // control points, few patches: each is diced with the counts of the
        // whole mesh, up to a million micropolygons when the mesh's coverage
        // is huge
        if (p.n > 0 && nu > 0 && nv > 0) {
            if (mesh_patches(type, nu, uw, nv, vw) > kMaxMeshPatches) {
                nu = bounded(nu, 4);
                nv = bounded(nv, 4);
            }
            // and once the input's patches are spent, one bilinear patch at most
            if (v.mesh_patches + mesh_patches(type, nu, uw, nv, vw) > kInputMeshPatches) {
                nu = bounded(nu, 2);
                nv = bounded(nv, 2);
            }
            v.mesh_patches += mesh_patches(type, nu, uw, nv, vw);
        }
        if (in.byte() % 4 == 0)
            RiPatchMesh(type, nu, uw, nv, vw, p.n > 0 ? p.tokens[0] : RI_NULL, p.values[0],
                        RI_NULL);
        else
            RiPatchMeshV(type, nu, uw, nv, vw, p.n, p.tokens, p.values);
        break;
    }
    case 34: {
        RtInt n = integer(in);
        Pairs p = pairs(in, v);
        if (p.n > 0)
            n = bounded(n, kCap);
        RiPolygonV(n, p.n, p.tokens, p.values);
        break;
    }
    case 35: {
        // up to 8 polygons of up to 8 vertices, indices into the point buffer
        const RtInt npolys = static_cast<RtInt>(in.byte() % 11) - 2;
        for (RtInt& c : v.counts)
            c = static_cast<RtInt>(in.byte() % 11) - 2;
        for (int i = 0; i < 64; ++i)
            v.indices[i] = static_cast<RtInt>(in.byte() % (kCap + 1)) - 1;
        const uint8_t arrays = in.byte();
        Pairs p = pairs(in, v);
        if (arrays == 255) {
            // counts up to the limits, none of a vertex: the arrays are the
            // caller's, and the objects' own array is what may not be had
            RiPointsPolygonsV(bounded(integer(in), v.many_limit), v.many, nullptr, p.n, p.tokens,
                              p.values);
            break;
        }
        RiPointsPolygonsV(npolys, arrays % 8 == 0 ? nullptr : v.counts,
                          arrays % 8 == 1 ? nullptr : v.indices, p.n, p.tokens, p.values);
        break;
    }
    case 36: {
        // up to 8 curves of up to 32 vertices: 256 values at most
        const RtToken type = token(in);
        const RtInt ncurves = static_cast<RtInt>(in.byte() % 11) - 2;
        for (RtInt& c : v.counts)
            c = static_cast<RtInt>(in.byte() % 35) - 2;
        const RtToken w = wrap(in);
        Pairs p = pairs(in, v);
        const uint8_t arrays = in.byte();
        if (arrays == 255)
            RiCurvesV(type, bounded(integer(in), v.many_limit), v.many, w, p.n, p.tokens, p.values);
        else
            RiCurvesV(type, ncurves, arrays % 8 == 0 ? nullptr : v.counts, w, p.n, p.tokens,
                      p.values);
        break;
    }
    case 37: {
        const uint8_t which = in.byte();
        const RtToken name =
            which == 255 ? nullptr : kStrings[which % (sizeof kStrings / sizeof kStrings[0])];
        Pairs p = pairs(in, v);
        RtLightHandle h = RiLightSourceV(name, p.n, p.tokens, p.values);
        if (h != nullptr && v.nlights < 16)
            v.lights[v.nlights++] = h;
        break;
    }
    case 38:
        if (v.nlights > 0)
            RiIlluminate(v.lights[in.byte() % v.nlights], integer(in));
        else
            RiIlluminate(nullptr, integer(in));
        break;
    case 39: {
        const RtToken name = in.pick(kStrings);
        Pairs p = pairs(in, v);
        if (in.byte() % 2 == 0)
            RiSurfaceV(name, p.n, p.tokens, p.values);
        else
            RiDisplacementV(name, p.n, p.tokens, p.values);
        break;
    }
    case 40: {
        const char* name = in.pick(kStrings);
        const char* declaration = in.pick(kDeclarations);
        const uint8_t nulls = in.byte();
        RiDeclare(nulls == 1 ? nullptr : name, nulls == 2 ? nullptr : declaration);
        break;
    }
    case 41: {
        const float f = number(in), w = number(in), h = number(in);
        if (in.byte() % 2 == 0)
            FrameCamera2(f, w, h);
        else
            FrameCamera(f, w, h);
        break;
    }
    case 42: {
        RtPoint from, dir;
        point(in, from);
        point(in, dir);
        const uint8_t nulls = in.byte();
        PlaceCamera(nulls == 1 ? nullptr : from, nulls == 2 ? nullptr : dir, number(in));
        break;
    }
    case 43:
        v.objects[in.byte() % 4] = RiObjectBegin();
        break;
    case 44:
        RiObjectEnd();
        break;
    case 45:
        RiObjectInstance(v.objects[in.byte() % 4]);
        break;
    case 46: {
        const RtInt n = in.byte() % 4;
        if (in.byte() % 2 == 0)
            RiMotionBeginV(n, v.floats);
        else
            RiMotionEnd();
        break;
    }
    case 47: {
        const uint8_t which = in.byte() % 3;
        if (which == 0)
            RiOrientation(in.pick(kStrings));
        else if (which == 1)
            RiReverseOrientation();
        else {
            const float r = number(in), z0 = number(in), z1 = number(in), t = number(in);
            RiCylinder(r, z0, z1, t, RI_NULL);
        }
        break;
    }
    case 48: {
        RtPoint dir;
        point(in, dir);
        AimZ(in.byte() == 255 ? nullptr : dir);
        break;
    }
    case 49:
        quadric(in, v);
        break;
    case 50: {
        // up to 4 loops of up to 8 vertices
        const RtInt nloops = static_cast<RtInt>(in.byte() % 7) - 2;
        for (RtInt& c : v.counts)
            c = static_cast<RtInt>(in.byte() % 11) - 2;
        const uint8_t arrays = in.byte();
        Pairs p = pairs(in, v);
        RtInt* nverts = arrays % 8 == 0 ? nullptr : v.counts;
        if (arrays % 8 == 1)
            RiGeneralPolygon(nloops, nverts, p.n > 0 ? p.tokens[0] : RI_NULL, p.values[0], RI_NULL);
        else
            RiGeneralPolygonV(nloops, nverts, p.n, p.tokens, p.values);
        break;
    }
    case 51: {
        // up to 4 polygons of up to 4 loops of up to 8 vertices, indices
        // into the point buffer
        const RtInt npolys = static_cast<RtInt>(in.byte() % 7) - 2;
        for (RtInt i = 0; i < 4; ++i)
            v.counts[i] = static_cast<RtInt>(in.byte() % 7) - 2;
        for (RtInt& c : v.loop_verts)
            c = static_cast<RtInt>(in.byte() % 11) - 2;
        for (int i = 0; i < 128; ++i)
            v.indices[i] = static_cast<RtInt>(in.byte() % (kCap + 1)) - 1;
        const uint8_t arrays = in.byte();
        Pairs p = pairs(in, v);
        if (arrays == 255) {
            // counts up to the limits, polygons of no loop
            RiPointsGeneralPolygonsV(bounded(integer(in), v.many_limit), v.many, nullptr, nullptr,
                                     p.n, p.tokens, p.values);
            break;
        }
        RiPointsGeneralPolygonsV(npolys, arrays % 8 == 0 ? nullptr : v.counts,
                                 arrays % 8 == 1 ? nullptr : v.loop_verts,
                                 arrays % 8 == 2 ? nullptr : v.indices, p.n, p.tokens, p.values);
        break;
    }
    case 52: {
        const float x = number(in), y = number(in);
        RiPixelSamples(x, y);
        break;
    }
    case 53: {
        const RtFilterFunc filter = in.pick(kFilters);
        const float x = number(in), y = number(in);
        RiPixelFilter(filter, x, y);
        break;
    }
    case 54: {
        // the handler and the context handle; the handler is reset after the input
        const uint8_t which = in.byte() % 4;
        if (which == 0)
            RiErrorHandler(RiErrorIgnore);
        else if (which == 1)
            RiErrorHandler(in.byte() % 2 == 0 ? RiErrorPrint : nullptr);
        else if (which == 2)
            RiContext(RiGetContext());
        else
            RiContext(in.byte() % 2 == 0 ? nullptr : &v);
        break;
    }
    case 55:
        unsupported_list(in, v);
        break;
    case 56:
        unsupported_simple(in, v);
        break;
    case 57: {
        // the variadic forms, with one pair at most
        Pairs p = pairs(in, v);
        const RtToken t = p.n > 0 ? p.tokens[0] : RI_NULL;
        const RtPointer val = p.values[0];
        const uint8_t which = in.byte() % 4;
        if (which == 0)
            RiPolygon(bounded(integer(in), p.n > 0 ? kCap : INT_MAX), t, val, RI_NULL);
        else if (which == 1)
            RiPatch(patch_type(in), t, val, RI_NULL);
        else if (which == 2)
            RiLightSource(in.pick(kStrings), t, val, RI_NULL);
        else
            RiSurface(in.pick(kStrings), t, val, RI_NULL);
        break;
    }
    case 58: {
        const RtInt n = static_cast<RtInt>(in.byte() % 4);
        const float t0 = number(in), t1 = number(in), t2 = number(in);
        if (n == 0)
            RiMotionBegin(0);
        else if (n == 1)
            RiMotionBegin(1, t0);
        else if (n == 2)
            RiMotionBegin(2, t0, t1);
        else
            RiMotionBegin(3, t0, t1, t2);
        break;
    }
    default:
        more_geometry(in, v);
        break;
    }
}

// Ends the run and releases what no Ri call releases (the lights, the names
// of declared variables) and the counters, so every input starts from a fresh
// program's state and leaves no block behind: libFuzzer looks for leaks only
// after an input that allocated more than it released.
void reset() {
    if (Engine_context_get(&engine, CONTEXT_SLOT_LEVEL) != CONTEXT_NONE)
        RiEnd();
    if (engine.rib_out != nullptr && engine.rib_out != stderr)
        std::fclose(engine.rib_out);
    engine.rib_out = nullptr;
    release_lights();
    if (!Engine_release_names())
        __builtin_trap();
    RiErrorHandler(nullptr);
    LinkedList_free(engine.world.objects);
    engine.world = Scene{};
    // the screen lets go of the copy of the last frame it held: an input that
    // keeps no block leaves the leak checker nothing to look for
    sim::bus_write32(board::VGA_FB_ADDR0, 0);
}

} // namespace

// The run's output is noise: the standard output and error stream are closed
// for the calls (libFuzzer keeps its own reports and the sanitizers').
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static char close_fds[] = "-close_fd_mask=3";
    // inputs of many calls from the start, not after a long warm-up
    static char no_len_control[] = "-len_control=0";
    static char max_len[] = "-max_len=16384";
    // first, so that a flag given on the command line wins
    static char* args[256];
    int n = 0;
    args[n++] = (*argv)[0];
    args[n++] = close_fds;
    args[n++] = no_len_control;
    args[n++] = max_len;
    for (int i = 1; i < *argc && n < 255; ++i)
        args[n++] = (*argv)[i];
    args[n] = nullptr;
    *argc = n;
    *argv = args;
    // grids of at most 8 x 8: the clamp and every stage after it are the
    // same code at any size, and small grids keep the inputs fast
    Render_set_max_dice(8);
    // the names each input declares are released after it
    Engine_note_names(true);
    // and a screen of the pictures' size, whose frames are cheap to take
    sim::video_set_mode(32, 24, 60);
    return 0;
}

// The records of an input: where each begins and how long it is.
struct Record {
    const uint8_t* data;
    size_t size;
};

std::vector<Record> records(const uint8_t* data, size_t size) {
    std::vector<Record> out;
    size_t at = 0;
    while (at < size) {
        const size_t n = data[at];
        const size_t have = size - at - 1 < n ? size - at - 1 : n;
        out.push_back({data + at + 1, have});
        at += 1 + have;
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<Record> recs = records(data, size);
    static Values v;
    v.nlights = 0;
    v.mesh_patches = 0;
    for (float& f : v.floats)
        f = 0.0f;
    // the header: a palette of 16 numbers, tiled over the buffer, and the
    // allocation from which the heap has run out (in one input of four)
    if (v.many == nullptr) {
        void* zeros = mmap(nullptr, sizeof(RtInt) * kManyCounts, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (zeros == MAP_FAILED)
            __builtin_trap();
        v.many = static_cast<RtInt*>(zeros);
    }
    Input head(recs.empty() ? data : recs[0].data, recs.empty() ? 0 : recs[0].size);
    for (int i = 0; i < 16; ++i)
        v.floats[i] = number(head);
    for (int i = 16; i < kCap * 16 + 16; ++i)
        v.floats[i] = v.floats[i % 16];
    for (size_t i = 0; i < sizeof v.strings / sizeof v.strings[0]; ++i)
        v.strings[i] = const_cast<char*>(kStrings[i % (sizeof kStrings / sizeof kStrings[0])]);
    const uint8_t fault = head.byte();
    const uint32_t after = head.word();
    v.many_limit = 64;
    if (fault % 4 == 3) {
        jmalloc_fail_after(after % (fault < 128 ? 64u : 4096u));
        v.many_limit = kManyCounts;
    }
    for (size_t r = 1; r < recs.size() && r <= kMaxCalls; ++r) {
        Input in(recs[r].data, recs[r].size);
        call(in, v);
    }
    jmalloc_fail_after(-1);
    reset();
    return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

// Mutations of whole records, or of the bytes of one; the result is again a
// list of records no longer than max_size.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
    uint64_t state = seed * 0x9e3779b97f4a7c15ull + 1;
    auto rnd = [&state](size_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return n == 0 ? size_t{0} : static_cast<size_t>((state >> 33) % n);
    };
    std::vector<std::vector<uint8_t>> recs;
    for (const Record& r : records(data, size))
        recs.emplace_back(r.data, r.data + r.size);
    if (recs.empty())
        recs.emplace_back(16, uint8_t{0});
    const size_t n = recs.size();
    switch (rnd(6)) {
    case 0: { // a new call, of random bytes
        std::vector<uint8_t> rec(1 + rnd(24));
        for (uint8_t& b : rec)
            b = static_cast<uint8_t>(rnd(256));
        recs.insert(recs.begin() + static_cast<std::ptrdiff_t>(1 + rnd(n)), rec);
        break;
    }
    case 1: { // a copy of a call elsewhere
        const std::vector<uint8_t> rec = recs[rnd(n)];
        recs.insert(recs.begin() + static_cast<std::ptrdiff_t>(1 + rnd(n)), rec);
        break;
    }
    case 2: // a call less
        if (n > 1)
            recs.erase(recs.begin() + static_cast<std::ptrdiff_t>(1 + rnd(n - 1)));
        break;
    case 3: // two calls change places
        if (n > 2)
            std::swap(recs[1 + rnd(n - 1)], recs[1 + rnd(n - 1)]);
        break;
    case 4: { // a run of calls repeated: blocks within blocks, frame after frame
        const size_t from = 1 + rnd(n);
        const size_t len = 1 + rnd(8);
        std::vector<std::vector<uint8_t>> run;
        for (size_t i = from; i < from + len && i < recs.size(); ++i)
            run.push_back(recs[i]);
        const size_t times = 1 + rnd(4);
        for (size_t t = 0; t < times; ++t)
            recs.insert(recs.begin() + static_cast<std::ptrdiff_t>(from), run.begin(), run.end());
        break;
    }
    default: { // the bytes of one record, the header included
        std::vector<uint8_t>& rec = recs[rnd(n)];
        if (rec.empty())
            rec.push_back(static_cast<uint8_t>(rnd(256)));
        const size_t used = rec.size();
        rec.resize(255);
        rec.resize(LLVMFuzzerMutate(rec.data(), used, 255));
        break;
    }
    }
    size_t out = 0;
    for (const std::vector<uint8_t>& rec : recs) {
        if (out + 1 + rec.size() > max_size)
            break;
        data[out] = static_cast<uint8_t>(rec.size());
        std::memcpy(data + out + 1, rec.data(), rec.size());
        out += 1 + rec.size();
    }
    return out;
}
