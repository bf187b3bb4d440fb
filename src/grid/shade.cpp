// The fixed displacement and the two built-in shaders: constant colour, and
// diffuse plus specular reflection of every light in the lights scene.
#include "grid/shade.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/var.h"
#include "math/matrix.h"
#include "math/power.h"
#include "scene/object.h"

#include "math/vertex4.h"

namespace {

constexpr double kDisplaceFrequency = 31.41592654;
constexpr float kDisplaceAmplitude = 0.0f;
constexpr float kRoughness = 0.01f;
constexpr float kSpecularWeight = 0.4f;

// The reciprocal length of v, or false when v has no usable direction (zero,
// too short for a finite reciprocal, infinite or not a number).
bool reciprocal_length(const Point* v, float* inv) {
    const float len = Norm(&v->x, 3);
    *inv = 1.0f / len;
    return std::isfinite(*inv) && *inv != 0.0f;
}

bool unit(const Point* v, Point* out) {
    float inv = 0.0f;
    if (!reciprocal_length(v, &inv)) {
        return false;
    }
    out->x = v->x * inv;
    out->y = v->y * inv;
    out->z = v->z * inv;
    return true;
}

// A light's position is the translation column of its matrix.
bool light_of(LinkedList* node, Point* pos, const float** colour) {
    const Object* light = static_cast<const Object*>(LinkedList_get(node));
    if (light == nullptr || light->xform == nullptr || light->attr == nullptr) {
        return false;
    }
    pos->x = light->xform->m[0][3];
    pos->y = light->xform->m[1][3];
    pos->z = light->xform->m[2][3];
    *colour = light->attr->color;
    return true;
}

LinkedList* first_light(LinkedList* lights) {
    return lights == nullptr ? nullptr : LinkedList_find_first(lights);
}

// "Ci" as a varying colour of nverts values; an earlier one is reused. The
// values are not cleared here: the shaders write every vertex, the colour at
// visible ones and zero at the others, in the same pass.
Point* declare_ci(Grid* grid) {
    Var* ci = VarListFindByName(&grid->vars, "Ci");
    if (ci == nullptr) {
        ci = VarListDeclare(&grid->vars, "Ci", "varying", "color");
    }
    return static_cast<Point*>(VarAlloc(ci, grid->nverts));
}

// A shader that cannot run leaves "Ci" zero.
void clear_ci(Grid* grid, Point* Ci) {
    if (Ci != nullptr) {
        std::memset(Ci, 0, sizeof(Point) * grid->nverts);
    }
}

float displacement_at(float u) {
    return static_cast<float>(std::cos(static_cast<double>(u) * kDisplaceFrequency)) *
           kDisplaceAmplitude;
}

// The displacement of one grid column: u is the same down a column of a
// diced grid, so the value at the first row's u is made when a vertex first
// needs it and reused wherever a vertex holds the very same u.
struct ColumnDisplacement {
    uint32_t u_bits;
    float d;
    bool known;
};

// Whether x + z is x for a zero z of either sign: every x but a zero (whose
// sign the sum may change) and a signalling NaN (which the sum quiets).
bool keeps_zero_sum(float x) {
    const uint32_t u = std::bit_cast<uint32_t>(x);
    const bool signalling = (u & 0x7fc00000u) == 0x7f800000u && (u & 0x3fffffu) != 0;
    return u << 1 != 0 && !signalling;
}

// Whether x + z is x for every zero z: keeps_zero_sum, and +0 too (+0 + -0
// is +0); only -0 and a signalling NaN change.
bool keeps_any_zero_sum(float x) {
    return std::bit_cast<uint32_t>(x) == 0 || keeps_zero_sum(x);
}

bool same_bits(const Point& a, const Point& b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

#if defined(MICROREYES_VERTEX4)
// keeps_any_zero_sum of four floats at once, as a lane mask
inline __m128i keeps_any_zero_sum4(__m128i u) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i negative_zero = _mm_cmpeq_epi32(u, _mm_set1_epi32(INT32_MIN));
    const __m128i nan_field =
        _mm_cmpeq_epi32(_mm_and_si128(u, _mm_set1_epi32(0x7fc00000)), _mm_set1_epi32(0x7f800000));
    const __m128i payload = _mm_cmpeq_epi32(_mm_and_si128(u, _mm_set1_epi32(0x3fffff)), zero);
    const __m128i signalling = _mm_andnot_si128(payload, nan_field);
    return _mm_andnot_si128(_mm_or_si128(negative_zero, signalling), _mm_set1_epi32(-1));
}

// Whether the zero displacement's test leaves vertices p[0..3] alone: each u
// finite and every coordinate kept under a zero of either sign. Then the
// scalar loop would pass over all four, visible or not.
inline bool unmoved4(const Point* p, const float* u) {
    const __m128i exponent = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u)),
                                           _mm_set1_epi32(0x7f800000));
    const __m128i finite = _mm_andnot_si128(_mm_cmpeq_epi32(exponent, _mm_set1_epi32(0x7f800000)),
                                            _mm_set1_epi32(-1));
    const float* f = &p->x;
    const __m128i keeps = _mm_and_si128(
        _mm_and_si128(keeps_any_zero_sum4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f))),
                      keeps_any_zero_sum4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 4)))),
        keeps_any_zero_sum4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 8))));
    return _mm_movemask_epi8(_mm_and_si128(finite, keeps)) == 0xffff;
}

// The lanes of faces f[0..3] that are visible, as a mask: the four faces'
// eight bytes widened to a word each, its low byte (the host is
// little-endian) the visible flag.
inline __m128 visible4(const GridFace* f) {
    static_assert(sizeof(GridFace) == 2 && offsetof(GridFace, visible) == 0);
    const __m128i words = _mm_unpacklo_epi16(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f)), _mm_setzero_si128());
    return _mm_castsi128_ps(
        _mm_cmpgt_epi32(_mm_and_si128(words, _mm_set1_epi32(0xff)), _mm_setzero_si128()));
}
#endif

} // namespace

void Grid_displace(Grid* grid) {
    Point* P = static_cast<Point*>(VarGetByName(&grid->vars, "P"));
    const float* u = static_cast<const float*>(VarGetByName(&grid->vars, "u"));
    const Point* Ng = static_cast<const Point*>(VarGetByName(&grid->vars, "Ng"));
    if (P != nullptr && u != nullptr && Ng != nullptr) {
        const uint32_t nu = grid->nu;
        ColumnDisplacement* column = nullptr;
        if (nu > 0 && grid->nverts >= nu) {
            column = static_cast<ColumnDisplacement*>(std::malloc(sizeof(*column) * nu));
        }
        if (column != nullptr) {
            for (uint32_t c = 0; c < nu; ++c) {
                column[c] = {std::bit_cast<uint32_t>(u[c]), 0.0f, false};
            }
        }
        for (uint32_t i = 0, c = 0; i < grid->nverts; ++i, c = c + 1 == nu ? 0 : c + 1) {
#if defined(MICROREYES_VERTEX4)
            // four vertices of a row that the test below passes over, at once
            if (kDisplaceAmplitude == 0.0f && c + 4 <= nu && unmoved4(&P[i], &u[i])) {
                i += 3;
                c += 3;
                continue;
            }
#endif
            if (!grid->faces[i].visible) {
                continue;
            }
            // with the zero amplitude a finite u gives a zero (cos is finite),
            // which leaves these coordinates as they are whatever its sign
            const bool finite_u = matrix_detail::is_finite(std::bit_cast<uint32_t>(u[i]));
            if (kDisplaceAmplitude == 0.0f && finite_u && keeps_any_zero_sum(P[i].x) &&
                keeps_any_zero_sum(P[i].y) && keeps_any_zero_sum(P[i].z)) {
                continue;
            }
            float d;
            if (column != nullptr && std::bit_cast<uint32_t>(u[i]) == column[c].u_bits) {
                if (!column[c].known) {
                    column[c].d = displacement_at(u[i]);
                    column[c].known = true;
                }
                d = column[c].d;
            } else {
                d = displacement_at(u[i]);
            }
            // a zero displacement adds a zero to each coordinate (the normal
            // is finite and its reciprocal length too wherever it is used),
            // which leaves these coordinates as they are
            if (std::bit_cast<uint32_t>(d) << 1 == 0 && keeps_any_zero_sum(P[i].x) &&
                keeps_any_zero_sum(P[i].y) && keeps_any_zero_sum(P[i].z)) {
                continue;
            }
            float inv = 0.0f;
            // a vertex without a normal direction stays where it is
            if (!reciprocal_length(&Ng[i], &inv)) {
                continue;
            }
            const Point before = P[i];
            P[i].x = P[i].x + (d * Ng[i].x) * inv;
            P[i].y = P[i].y + (d * Ng[i].y) * inv;
            P[i].z = P[i].z + (d * Ng[i].z) * inv;
            if (!same_bits(before, P[i])) {
                grid->derivs_current = false;
            }
        }
        std::free(column);
    }
    // the derivatives and the normal of positions that did not move are
    // those the grid holds already
    if (!grid->derivs_current) {
        Grid_derivs_and_normal(grid, "Ng");
    }
}

void Grid_shadeConstant(Grid* grid) {
    const Point* Cs = static_cast<const Point*>(VarGetByName(&grid->vars, "Cs"));
    Point* Ci = declare_ci(grid);
    if (Cs == nullptr || Ci == nullptr) {
        clear_ci(grid, Ci);
        return;
    }
    const Point colour = *Cs;
    uint32_t i = 0;
#if defined(MICROREYES_VERTEX4)
    const Vertex4 c4 = {Vertex4_splat(colour.x), Vertex4_splat(colour.y), Vertex4_splat(colour.z)};
    // four visible vertices (the common case) take the colour's floats as
    // they lie, four hidden ones zeros
    __m128 colour_floats[3];
    Vertex4_point_floats(colour, colour_floats);
    const __m128 zeros[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    for (; i + 4 <= grid->nverts; i += 4) {
        const __m128 visible = visible4(&grid->faces[i]);
        const int lanes = _mm_movemask_ps(visible);
        if (lanes == 0xf || lanes == 0) {
            Vertex4_store_floats(lanes != 0 ? colour_floats : zeros, &Ci[i]);
            continue;
        }
        Vertex4_store({_mm_and_ps(visible, c4.x), _mm_and_ps(visible, c4.y),
                       _mm_and_ps(visible, c4.z)},
                      &Ci[i]);
    }
#endif
    for (; i < grid->nverts; ++i) {
        Ci[i] = grid->faces[i].visible ? colour : Point{0.0f, 0.0f, 0.0f};
    }
}

namespace {

struct Light {
    Point pos;
    const float* colour;
};

// sum += k * colour, component by component
void add_light(float* sum, float k, const float* colour) {
    sum[0] = sum[0] + k * colour[0];
    sum[1] = sum[1] + k * colour[1];
    sum[2] = sum[2] + k * colour[2];
}

// The diffuse weight of a light in unit direction Ln on the unit normal Nn.
float diffuse_weight(const Point& Ln, const Point& Nn) {
    const float k = ScalarProduct(&Ln.x, &Nn.x, 3);
    return k > 0.0f ? k : 0.0f;
}

// The highlight's weight of a light in unit direction Ln seen from unit
// direction V on the unit normal Nn, exponent e; false when light and eye are
// opposite (no highlight).
bool specular_weight(const Point& Ln, const Point& V, const Point& Nn, const PowExponent& e,
                     float* k) {
    const Point half = {Ln.x + V.x, Ln.y + V.y, Ln.z + V.z};
    Point H;
    if (!unit(&half, &H)) {
        return false;
    }
    const float c = ScalarProduct(&Nn.x, &H.x, 3);
    if constexpr (kSoftFloat) {
        // the C library's pow takes some 8,000 instructions in routine calls
        *k = PowToFloat(c > 0.0f ? c : 0.0f, e);
    } else {
        const double base = c > 0.0f ? static_cast<double>(c) : 0.0;
        *k = Shade_power(base, e.e);
    }
    return true;
}

// Diffuse and Specular of one vertex in one pass: the normal, the incident
// direction and each light's direction are normalised once for both, by the
// same operations in the same order as the two functions do, so the sums are
// the same bits.
void diffuse_specular(const Light* lights, uint32_t nlights, const Point* N, const Point* P,
                      const Point* I, const PowExponent& e, float* D, float* S) {
    D[0] = D[1] = D[2] = 0.0f;
    S[0] = S[1] = S[2] = 0.0f;
    Point Nn;
    if (!unit(N, &Nn)) {
        return;
    }
    Point In = {0.0f, 0.0f, 0.0f};
    const bool lit_specular = unit(I, &In);
    const Point V = {-In.x, -In.y, -In.z};
    for (uint32_t l = 0; l < nlights; ++l) {
        const Point& pos = lights[l].pos;
        const float* colour = lights[l].colour;
        const Point L = {pos.x - P->x, pos.y - P->y, pos.z - P->z};
        Point Ln;
        if (!unit(&L, &Ln)) {
            continue;
        }
        add_light(D, diffuse_weight(Ln, Nn), colour);
        float ks = 0.0f;
        if (lit_specular && specular_weight(Ln, V, Nn, e, &ks)) {
            add_light(S, ks, colour);
        }
    }
}

#if defined(MICROREYES_VERTEX4)
#define MICROREYES_SHADE4 1

inline __m128 select4(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// unit() lane by lane: the unit vector in `out` and the mask of the lanes
// where unit() succeeds (the length's reciprocal finite and not zero). The
// length is the float square root: the float of the double root Norm takes
// is the rounded root itself (a double has more than twice a float's bits,
// so the second rounding cannot move it; checked for every float)
inline __m128 unit4(const Vertex4& v, Vertex4* out) {
    const __m128 sum = Vertex4_dot(v, v);
    const __m128 len = _mm_sqrt_ps(sum);
    const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), len);
    const __m128i exponent = _mm_and_si128(_mm_castps_si128(inv), _mm_set1_epi32(0x7f800000));
    const __m128 finite =
        _mm_castsi128_ps(_mm_xor_si128(_mm_cmpeq_epi32(exponent, _mm_set1_epi32(0x7f800000)),
                                       _mm_set1_epi32(-1)));
    *out = {_mm_mul_ps(v.x, inv), _mm_mul_ps(v.y, inv), _mm_mul_ps(v.z, inv)};
    return _mm_and_ps(finite, _mm_cmpneq_ps(inv, _mm_setzero_ps()));
}

// Shade_power's products for two lanes of bases (NaN where they do not
// decide the float).
inline __m128 power2(__m128d x, __m128d* ok) {
    const __m128d x2 = _mm_mul_pd(x, x);
    const __m128d x4 = _mm_mul_pd(x2, x2);
    const __m128d x8 = _mm_mul_pd(x4, x4);
    const __m128d x16 = _mm_mul_pd(x8, x8);
    const __m128d x32 = _mm_mul_pd(x16, x16);
    const __m128d x64 = _mm_mul_pd(x32, x32);
    const __m128d y = _mm_mul_pd(_mm_mul_pd(x64, x32), x4);
    const __m128d margin = _mm_mul_pd(y, _mm_set1_pd(0x1p-40));
    const __m128 f = _mm_cvtpd_ps(y);
    const __m128 lo = _mm_cvtpd_ps(_mm_sub_pd(y, margin));
    const __m128 hi = _mm_cvtpd_ps(_mm_add_pd(y, margin));
    const __m128d in_range = _mm_and_pd(_mm_cmpge_pd(x, _mm_set1_pd(0x1p-8)),
                                        _mm_cmple_pd(x, _mm_set1_pd(2.0)));
    *ok = in_range;
    // lanes 0 and 1 of the result
    const __m128 same = _mm_and_ps(_mm_cmpeq_ps(lo, f), _mm_cmpeq_ps(hi, f));
    return _mm_or_ps(_mm_and_ps(same, f), _mm_andnot_ps(same, _mm_set1_ps(NAN)));
}

// Shade_power of four float bases (each 0 or positive) where the products
// decide it or the base is below 2^-8 (a zero); NaN in the other lanes.
inline __m128 power4(__m128 base, double e) {
    if (e != 100.0) {
        return _mm_set1_ps(NAN);
    }
    __m128d ok_lo, ok_hi;
    const __m128 lo = power2(_mm_cvtps_pd(base), &ok_lo);
    const __m128 hi = power2(_mm_cvtps_pd(_mm_movehl_ps(base, base)), &ok_hi);
    const __m128 f = _mm_movelh_ps(lo, hi);
    const __m128 in_range = _mm_movelh_ps(_mm_cvtpd_ps(ok_lo), _mm_cvtpd_ps(ok_hi));
    // a mask converted to float is a NaN (all ones) or 0
    const __m128 ranged = _mm_cmpunord_ps(in_range, in_range);
    const __m128 small = _mm_cmplt_ps(base, _mm_set1_ps(0x1p-8f));
    return _mm_or_ps(_mm_and_ps(ranged, f),
                     _mm_andnot_ps(ranged, _mm_or_ps(_mm_andnot_ps(small, _mm_set1_ps(NAN)),
                                                     _mm_and_ps(small, _mm_setzero_ps()))));
}

// Grid_shade's vertices four at a time, by diffuse_specular's operations lane
// by lane (the highlight's power lane by lane through Shade_power); returns
// how many vertices it shaded.
uint32_t shade4(const Grid* grid, const Light* lights, uint32_t nlights, const Point& Cs,
                const Point* N, const Point* P, const Point* I, double e, Point* Ci) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 weight = _mm_set1_ps(kSpecularWeight);
    const Vertex4 cs = {_mm_set1_ps(Cs.x), _mm_set1_ps(Cs.y), _mm_set1_ps(Cs.z)};
    uint32_t i = 0;
    for (; i + 4 <= grid->nverts; i += 4) {
        const GridFace* f = &grid->faces[i];
        if ((f[0].visible | f[1].visible | f[2].visible | f[3].visible) == 0) {
            Vertex4_store({zero, zero, zero}, &Ci[i]);
            continue;
        }
        const __m128 visible = visible4(f);
        Vertex4 Nn;
        const __m128 ok_n = unit4(Vertex4_load(&N[i]), &Nn);
        Vertex4 In;
        const __m128 lit_specular = unit4(Vertex4_load(&I[i]), &In);
        In = {_mm_and_ps(lit_specular, In.x), _mm_and_ps(lit_specular, In.y),
              _mm_and_ps(lit_specular, In.z)};
        const __m128 sign = _mm_set1_ps(-0.0f);
        const Vertex4 V = {_mm_xor_ps(In.x, sign), _mm_xor_ps(In.y, sign), _mm_xor_ps(In.z, sign)};
        const Vertex4 p = Vertex4_load(&P[i]);
        Vertex4 D = {zero, zero, zero};
        Vertex4 S = {zero, zero, zero};
        for (uint32_t l = 0; l < nlights; ++l) {
            const Point& pos = lights[l].pos;
            const float* colour = lights[l].colour;
            const Vertex4 L = {_mm_sub_ps(_mm_set1_ps(pos.x), p.x), _mm_sub_ps(_mm_set1_ps(pos.y), p.y),
                            _mm_sub_ps(_mm_set1_ps(pos.z), p.z)};
            Vertex4 Ln;
            const __m128 ok_l = _mm_and_ps(ok_n, unit4(L, &Ln));
            if (_mm_movemask_ps(ok_l) == 0) {
                continue;
            }
            const __m128 k = Vertex4_dot(Ln, Nn);
            const __m128 kd = select4(_mm_cmpgt_ps(k, zero), k, zero);
            const __m128 c0 = _mm_set1_ps(colour[0]);
            const __m128 c1 = _mm_set1_ps(colour[1]);
            const __m128 c2 = _mm_set1_ps(colour[2]);
            D = {select4(ok_l, _mm_add_ps(D.x, _mm_mul_ps(kd, c0)), D.x),
                 select4(ok_l, _mm_add_ps(D.y, _mm_mul_ps(kd, c1)), D.y),
                 select4(ok_l, _mm_add_ps(D.z, _mm_mul_ps(kd, c2)), D.z)};
            const Vertex4 half = {_mm_add_ps(Ln.x, V.x), _mm_add_ps(Ln.y, V.y),
                               _mm_add_ps(Ln.z, V.z)};
            Vertex4 H;
            const __m128 ok_s = _mm_and_ps(_mm_and_ps(ok_l, lit_specular), unit4(half, &H));
            const int lanes = _mm_movemask_ps(ok_s);
            if (lanes == 0) {
                continue;
            }
            const __m128 c4 = Vertex4_dot(Nn, H);
            __m128 k4 = power4(select4(_mm_cmpgt_ps(c4, zero), c4, zero), e);
            if (_mm_movemask_ps(_mm_cmpeq_ps(k4, k4)) != 0xf) {
                // some lane needs Shade_power itself (a NaN marks it)
                alignas(16) float c[4];
                alignas(16) float ks[4];
                _mm_store_ps(c, c4);
                _mm_store_ps(ks, k4);
                for (int j = 0; j < 4; ++j) {
                    if ((lanes >> j & 1) != 0 && ks[j] != ks[j]) {
                        const double base = c[j] > 0.0f ? static_cast<double>(c[j]) : 0.0;
                        ks[j] = Shade_power(base, e);
                    }
                }
                k4 = _mm_load_ps(ks);
            }
            S = {select4(ok_s, _mm_add_ps(S.x, _mm_mul_ps(k4, c0)), S.x),
                 select4(ok_s, _mm_add_ps(S.y, _mm_mul_ps(k4, c1)), S.y),
                 select4(ok_s, _mm_add_ps(S.z, _mm_mul_ps(k4, c2)), S.z)};
        }
        const Vertex4 ci = {_mm_add_ps(_mm_mul_ps(cs.x, D.x), _mm_mul_ps(S.x, weight)),
                         _mm_add_ps(_mm_mul_ps(cs.y, D.y), _mm_mul_ps(S.y, weight)),
                         _mm_add_ps(_mm_mul_ps(cs.z, D.z), _mm_mul_ps(S.z, weight))};
        Vertex4_store({_mm_and_ps(visible, ci.x), _mm_and_ps(visible, ci.y), _mm_and_ps(visible, ci.z)},
               &Ci[i]);
    }
    return i;
}
#endif

} // namespace

void Grid_shade(Grid* grid, LinkedList* lights) {
    const Point* P = static_cast<const Point*>(VarGetByName(&grid->vars, "P"));
    const Point* Cs = static_cast<const Point*>(VarGetByName(&grid->vars, "Cs"));
    const Point* Ng = static_cast<const Point*>(VarGetByName(&grid->vars, "Ng"));
    const Point* I = static_cast<const Point*>(VarGetByName(&grid->vars, "I"));
    Point* Ci = declare_ci(grid);
    if (P == nullptr || Cs == nullptr || Ng == nullptr || I == nullptr || Ci == nullptr) {
        clear_ci(grid, Ci);
        return;
    }
    // the lights as the shading functions find them, gathered once per grid
    uint32_t nlights = 0;
    for (LinkedList* node = first_light(lights); node != nullptr; node = node->next) {
        ++nlights;
    }
    Light* table = static_cast<Light*>(std::malloc(sizeof(Light) * (nlights > 0 ? nlights : 1)));
    if (table == nullptr) {
        clear_ci(grid, Ci);
        return;
    }
    uint32_t used = 0;
    for (LinkedList* node = first_light(lights); node != nullptr; node = node->next) {
        if (light_of(node, &table[used].pos, &table[used].colour)) {
            ++used;
        }
    }
    const PowExponent e = PowExponentOf(static_cast<double>(1.0f / kRoughness));
    uint32_t i = 0;
#if defined(MICROREYES_SHADE4)
    i = shade4(grid, table, used, *Cs, Ng, P, I, e.e, Ci);
#endif
    for (; i < grid->nverts; ++i) {
        if (!grid->faces[i].visible) {
            Ci[i] = {0.0f, 0.0f, 0.0f};
            continue;
        }
        float D[3];
        float S[3];
        diffuse_specular(table, used, &Ng[i], &P[i], &I[i], e, D, S);
        Ci[i].x = Cs->x * D[0] + S[0] * kSpecularWeight;
        Ci[i].y = Cs->y * D[1] + S[1] * kSpecularWeight;
        Ci[i].z = Cs->z * D[2] + S[2] * kSpecularWeight;
    }
    std::free(table);
}

float* Diffuse(LinkedList* lights, const Point* N, const Point* P) {
    static float result[3];
    result[0] = result[1] = result[2] = 0.0f;
    Point Nn;
    if (!unit(N, &Nn)) {
        return result;
    }
    for (LinkedList* node = first_light(lights); node != nullptr; node = node->next) {
        Point pos;
        const float* colour = nullptr;
        if (!light_of(node, &pos, &colour)) {
            continue;
        }
        const Point L = {pos.x - P->x, pos.y - P->y, pos.z - P->z};
        Point Ln;
        // a light on the vertex itself gives it nothing
        if (!unit(&L, &Ln)) {
            continue;
        }
        add_light(result, diffuse_weight(Ln, Nn), colour);
    }
    return result;
}

float* Specular(LinkedList* lights, const Point* N, const Point* P, const Point* I,
                float roughness) {
    static float result[3];
    result[0] = result[1] = result[2] = 0.0f;
    Point Nn;
    Point In;
    if (!unit(N, &Nn) || !unit(I, &In)) {
        return result;
    }
    const Point V = {-In.x, -In.y, -In.z};
    const PowExponent e = PowExponentOf(static_cast<double>(1.0f / roughness));
    for (LinkedList* node = first_light(lights); node != nullptr; node = node->next) {
        Point pos;
        const float* colour = nullptr;
        if (!light_of(node, &pos, &colour)) {
            continue;
        }
        const Point L = {pos.x - P->x, pos.y - P->y, pos.z - P->z};
        Point Ln;
        if (!unit(&L, &Ln)) {
            continue;
        }
        float k = 0.0f;
        if (specular_weight(Ln, V, Nn, e, &k)) {
            add_light(result, k, colour);
        }
    }
    return result;
}

float Shade_power(double base, double e) {
    // The highlight's exponent 100 by products where they decide the float:
    // x^100 = (x^64 x^32) x^4 by squarings in double (x^2 of a float is
    // exact) is within 50 roundings, under 2^-47, of the exact power, and the
    // library's pow within far less than 2^-41. When y (1 -+ 2^-40) round to
    // the same float, the exact power and pow's result lie between them and
    // round to it too (rounding is monotonic). Otherwise pow itself.
    if (e == 100.0 && base >= 0x1p-8 && base <= 2.0) {
        const double x2 = base * base;
        const double x4 = x2 * x2;
        const double x8 = x4 * x4;
        const double x16 = x8 * x8;
        const double x32 = x16 * x16;
        const double x64 = x32 * x32;
        const double y = (x64 * x32) * x4;
        const float f = static_cast<float>(y);
        const double margin = y * 0x1p-40;
        if (static_cast<float>(y - margin) == f && static_cast<float>(y + margin) == f) {
            return f;
        }
    } else if (e == 100.0 && base >= 0.0 && base < 0x1p-8) {
        // the power is below 2^-800, and so is pow's result: a float +0
        return 0.0f;
    }
    return static_cast<float>(std::pow(base, e));
}

void Normalize(const Point* v, Point* out) {
    float inv = 0.0f;
    // a vector without a direction normalises to the zero vector
    if (!reciprocal_length(v, &inv)) {
        out->x = out->y = out->z = 0.0f;
        return;
    }
    out->x = v->x * inv;
    out->y = v->y * inv;
    out->z = v->z * inv;
}

void Negate(const Point* v, Point* out) {
    out->x = -v->x;
    out->y = -v->y;
    out->z = -v->z;
}

double smin(double a, double b) {
    return a < b ? a : b;
}

double smax(double a, double b) {
    return a > b ? a : b;
}
