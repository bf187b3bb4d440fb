// The fixed displacement and the two built-in shaders: constant colour, and
// diffuse plus specular reflection of every light in the lights scene.
#include "grid/shade.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/var.h"
#include "math/matrix.h"
#include "math/power.h"
#include "scene/object.h"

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
    for (uint32_t i = 0; i < grid->nverts; ++i) {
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
        *k = static_cast<float>(std::pow(base, e.e));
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
    for (uint32_t i = 0; i < grid->nverts; ++i) {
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
