// RIB writer: the RIB text of every Ri call that succeeded.
#include "rib/ribgen.h"

#include <stdio.h>

#include "math/basis.h"
#include "math/matrix.h"
#include "ri/engine.h"
#include "ri/params.h"
#include "rib/ribkeywords.h"

namespace {
// significant digits of every float written; 6 is "%g"
int digits = RIBGEN_DIGITS_DEFAULT;

double d(float f) {
    return static_cast<double>(f);
}

const void* value_at(const RtPointer values[], RtInt i) {
    return values != nullptr ? values[i] : nullptr;
}

void keyword(FILE* out, RibRequest request) {
    fputs(rib_keyword[request], out);
}

// One float, without a blank before it.
void number(FILE* out, float f) {
    fprintf(out, "%.*g", digits, d(f));
}

// " %g" for each of n floats.
void numbers(FILE* out, const float* f, int n) {
    for (int i = 0; i < n; ++i) {
        fputc(' ', out);
        number(out, f[i]);
    }
}

// A string in double quotes, as it is: only a double quote, and a backslash
// that the RIB reader would take for the start of an escape (before a
// backslash, a double quote, an octal digit, a line end or the closing
// quote), are written escaped. A null string is written as an empty one.
void quoted(FILE* out, const char* s) {
    fputc('"', out);
    for (const char* p = s != nullptr ? s : ""; *p != '\0'; ++p) {
        const char next = p[1];
        if (*p == '"' || (*p == '\\' && (next == '\\' || next == '"' || next == '\n' ||
                                         next == '\0' || (next >= '0' && next <= '7'))))
            fputc('\\', out);
        fputc(*p, out);
    }
    fputc('"', out);
}

// The parameters of geometry and light writers, typed by the object's copy of
// each variable.
void print_params(Engine* e, Object* obj, RtInt n, const RtToken tokens[],
                  const RtPointer values[]) {
    if (obj == nullptr)
        return;
    const RtInt count = Params_count(n, tokens);
    for (RtInt i = 0; i < count; ++i) {
        Var* v = VarListFindByName(&obj->vars, tokens[i]);
        if (v != nullptr)
            RibgenPrintVars(e, v, value_at(values, i));
    }
}

const char* basis_name(const float (*b)[4]) {
    if (b == RiBSplineBasis)
        return "b-spline";
    if (b == RiCatmullRomBasis)
        return "catmull-rom";
    if (b == RiHermiteBasis)
        return "hermite";
    if (b == RiPowerBasis)
        return "power";
    return "bezier";
}

void print_matrix(Engine* e, RibRequest request, const float (*m)[4]) {
    if (e->rib_out == nullptr)
        return;
    keyword(e->rib_out, request);
    fputs(" [", e->rib_out);
    for (int r = 0; r < 4; ++r)
        numbers(e->rib_out, m[r], 4);
    fputs("]\n", e->rib_out);
}

// A request without arguments.
void print_word(Engine* e, RibRequest request) {
    if (e->rib_out == nullptr)
        return;
    keyword(e->rib_out, request);
    fputc('\n', e->rib_out);
}

// The keyword and n floats, each after a blank, then a line end.
void print_floats(Engine* e, RibRequest request, const float* f, int n) {
    if (e->rib_out == nullptr)
        return;
    keyword(e->rib_out, request);
    numbers(e->rib_out, f, n);
    fputc('\n', e->rib_out);
}
} // namespace

void Ribgen_set_digits(int n) {
    digits = n < 1 ? 1 : (n > 17 ? 17 : n);
}

void RibgenPrintVars(Engine* e, const Var* var, const void* values) {
    if (e->rib_out == nullptr || var == nullptr)
        return;
    // the object's own copy stands in for a null value pointer (it was zero-filled)
    const float* f = static_cast<const float*>(values != nullptr ? values : var->data);
    int per_value;
    switch (var->etype) {
    case VAR_TYPE_FLOAT:
        per_value = 1;
        break;
    case VAR_TYPE_POINT:
    case VAR_TYPE_COLOR:
    case VAR_TYPE_VECTOR:
    case VAR_TYPE_NORMAL:
        per_value = 3;
        break;
    default:
        fprintf(stderr, "RibgenPrintArgs(): Type handling of \"%s\" not implemented!\n",
                var->type != nullptr ? var->type : "");
        return;
    }
    fputc(' ', e->rib_out);
    quoted(e->rib_out, var->name);
    fputs(" [", e->rib_out);
    for (uint32_t i = 0; f != nullptr && i < var->count; ++i)
        numbers(e->rib_out, f + static_cast<size_t>(per_value) * i, per_value);
    fputs(" ]\n", e->rib_out);
}

void Ribgen_FrameBegin(Engine* e, RtInt frame) {
    if (e->rib_out == nullptr)
        return;
    keyword(e->rib_out, RIB_FRAMEBEGIN);
    fprintf(e->rib_out, " %d\n", frame);
}
void Ribgen_FrameEnd(Engine* e) {
    print_word(e, RIB_FRAMEEND);
}
void Ribgen_WorldBegin(Engine* e) {
    print_word(e, RIB_WORLDBEGIN);
}
void Ribgen_WorldEnd(Engine* e) {
    print_word(e, RIB_WORLDEND);
}
void Ribgen_AttributeBegin(Engine* e) {
    print_word(e, RIB_ATTRIBUTEBEGIN);
}
void Ribgen_AttributeEnd(Engine* e) {
    print_word(e, RIB_ATTRIBUTEEND);
}
void Ribgen_TransformBegin(Engine* e) {
    print_word(e, RIB_TRANSFORMBEGIN);
}
void Ribgen_TransformEnd(Engine* e) {
    print_word(e, RIB_TRANSFORMEND);
}

void Ribgen_Format(Engine* e, RtInt xresolution, RtInt yresolution, RtFloat pixelaspect) {
    if (e->rib_out == nullptr)
        return;
    keyword(e->rib_out, RIB_FORMAT);
    fprintf(e->rib_out, " %d %d ", xresolution, yresolution);
    number(e->rib_out, pixelaspect);
    fputc('\n', e->rib_out);
}

void Ribgen_FrameAspectRatio(Engine* e, RtFloat ratio) {
    print_floats(e, RIB_FRAMEASPECTRATIO, &ratio, 1);
}

void Ribgen_ScreenWindow(Engine* e, RtFloat left, RtFloat right, RtFloat bottom, RtFloat top) {
    const float f[4] = {left, right, bottom, top};
    print_floats(e, RIB_SCREENWINDOW, f, 4);
}

void Ribgen_CropWindow(Engine* e, RtFloat xmin, RtFloat xmax, RtFloat ymin, RtFloat ymax) {
    const float f[4] = {xmin, xmax, ymin, ymax};
    print_floats(e, RIB_CROPWINDOW, f, 4);
}

void Ribgen_Clipping(Engine* e, RtFloat hither, RtFloat yon) {
    const float f[2] = {hither, yon};
    print_floats(e, RIB_CLIPPING, f, 2);
}

// RIB readers take the field of view as a bare number.
void Ribgen_Perspective(Engine* e, RtFloat fov) {
    print_floats(e, RIB_PERSPECTIVE, &fov, 1);
}

void Ribgen_Projection(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                       const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    FILE* out = e->rib_out;
    keyword(out, RIB_PROJECTION);
    fputc(' ', out);
    quoted(out, name);
    const RtInt count = Params_count(n, tokens);
    for (RtInt i = 0; i < count; ++i) {
        const void* v = value_at(values, i);
        if (tokens[i] != RI_FOV || v == nullptr)
            continue;
        fputc(' ', out);
        quoted(out, tokens[i]);
        fputs(" [", out);
        number(out, *static_cast<const float*>(v));
        fputc(']', out);
    }
    fputc('\n', out);
}

void Ribgen_Display(Engine* e, RtString name, RtToken type, RtToken mode, RtInt n,
                    const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    FILE* out = e->rib_out;
    keyword(out, RIB_DISPLAY);
    const char* const words[3] = {name, type, mode};
    for (const char* s : words) {
        fputc(' ', out);
        quoted(out, s);
    }
    const RtInt count = Params_count(n, tokens);
    for (RtInt i = 0; i < count; ++i) {
        quoted(out, tokens[i]);
        fputc(' ', out);
        quoted(out, static_cast<const char*>(value_at(values, i)));
    }
    fputc('\n', out);
}

void Ribgen_Color(Engine* e, const RtFloat* color) {
    if (e->rib_out == nullptr)
        return;
    FILE* out = e->rib_out;
    keyword(out, RIB_COLOR);
    fputs(" [", out);
    number(out, color[0]);
    numbers(out, color + 1, 2);
    fputs("]\n", out);
}

void Ribgen_ShadingRate(Engine* e, RtFloat rate) {
    print_floats(e, RIB_SHADINGRATE, &rate, 1);
}

void Ribgen_Sides(Engine* e, RtInt sides) {
    if (e->rib_out == nullptr)
        return;
    keyword(e->rib_out, RIB_SIDES);
    fprintf(e->rib_out, " %d\n", sides);
}

void Ribgen_Basis(Engine* e, const float (*ubasis)[4], RtInt ustep, const float (*vbasis)[4],
                  RtInt vstep) {
    if (e->rib_out == nullptr)
        return;
    FILE* out = e->rib_out;
    keyword(out, RIB_BASIS);
    fputc(' ', out);
    quoted(out, basis_name(ubasis));
    fprintf(out, " %d ", ustep);
    quoted(out, basis_name(vbasis));
    fprintf(out, " %d\n", vstep);
}

void Ribgen_Identity(Engine* e) {
    print_word(e, RIB_IDENTITY);
}
void Ribgen_Transform(Engine* e, const float (*m)[4]) {
    print_matrix(e, RIB_TRANSFORM, m);
}
void Ribgen_ConcatTransform(Engine* e, const float (*m)[4]) {
    print_matrix(e, RIB_CONCATTRANSFORM, m);
}

void Ribgen_Translate(Engine* e, RtFloat dx, RtFloat dy, RtFloat dz) {
    const float f[3] = {dx, dy, dz};
    print_floats(e, RIB_TRANSLATE, f, 3);
}

void Ribgen_Scale(Engine* e, RtFloat sx, RtFloat sy, RtFloat sz) {
    const float f[3] = {sx, sy, sz};
    print_floats(e, RIB_SCALE, f, 3);
}

void Ribgen_Rotate(Engine* e, RtFloat angle, RtFloat dx, RtFloat dy, RtFloat dz) {
    const float f[4] = {angle, dx, dy, dz};
    print_floats(e, RIB_ROTATE, f, 4);
}

void Ribgen_Sphere(Engine* e, Object* obj, RtFloat radius, RtFloat zmin, RtFloat zmax,
                   RtFloat thetamax, RtInt n, const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    const float f[4] = {radius, zmin, zmax, thetamax};
    print_floats(e, RIB_SPHERE, f, 4);
    print_params(e, obj, n, tokens, values);
}

void Ribgen_Patch(Engine* e, Object* obj, RtToken type, RtInt n, const RtToken tokens[],
                  const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    keyword(e->rib_out, RIB_PATCH);
    fputc(' ', e->rib_out);
    quoted(e->rib_out, type);
    print_params(e, obj, n, tokens, values);
}

void Ribgen_Patchmesh(Engine* e, Object* obj, RtToken type, RtInt nu, RtToken uwrap, RtInt nv,
                      RtToken vwrap, RtInt n, const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    FILE* out = e->rib_out;
    keyword(out, RIB_PATCHMESH);
    fputc(' ', out);
    quoted(out, type);
    fprintf(out, " %d ", nu);
    quoted(out, uwrap);
    fprintf(out, " %d ", nv);
    quoted(out, vwrap);
    print_params(e, obj, n, tokens, values);
}

void Ribgen_Polygon(Engine* e, Object* obj, RtInt n, const RtToken tokens[],
                    const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    keyword(e->rib_out, RIB_POLYGON);
    print_params(e, obj, n, tokens, values);
}

void Ribgen_PointsPolygons(Engine* e, RtInt npolys, const RtInt nvertices[], const RtInt vertices[],
                           RtInt n, const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    FILE* out = e->rib_out;
    keyword(out, RIB_POINTSPOLYGONS);
    const RtInt polys = nvertices != nullptr && npolys > 0 ? npolys : 0;
    RtInt npoints = 0;
    const RtInt count = Params_count(n, tokens);
    for (RtInt p = 0; p < count; ++p) {
        const float* v = static_cast<const float*>(value_at(values, p));
        if (tokens[p] == RI_P) {
            fputs(" [", out);
            for (RtInt i = 0; i < polys; ++i)
                fprintf(out, " %d", nvertices[i]);
            fputs(" ] [", out);
            RtInt largest = 0;
            RtInt j = 0;
            for (RtInt i = 0; i < polys; ++i) {
                for (RtInt k = 0; k < nvertices[i] && vertices != nullptr; ++k, ++j) {
                    fprintf(out, " %d", vertices[j]);
                    if (vertices[j] > largest)
                        largest = vertices[j];
                }
            }
            fputs(" ]\n ", out);
            npoints = largest + 1;
            quoted(out, tokens[p]);
            fputs(" [", out);
            for (RtInt i = 0; v != nullptr && i < npoints; ++i)
                numbers(out, v + 3 * i, 3);
            fputs(" ]\n", out);
        } else if (tokens[p] == RI_N) {
            fputc(' ', out);
            quoted(out, tokens[p]);
            fputs(" [", out);
            for (RtInt i = 0; v != nullptr && i < npoints; ++i)
                numbers(out, v + 3 * i, 3);
            fputs(" ]\n", out);
        }
    }
}

void Ribgen_Curves(Engine* e, Object* curves, RtToken type, RtInt ncurves, const RtInt nvertices[],
                   RtToken wrap, RtInt n, const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    FILE* out = e->rib_out;
    keyword(out, RIB_CURVES);
    fputc(' ', out);
    quoted(out, type);
    fputs(" [", out);
    for (RtInt i = 0; nvertices != nullptr && i < ncurves; ++i)
        fprintf(out, " %d", nvertices[i]);
    fputs(" ] ", out);
    quoted(out, wrap);
    // each parameter with the values of every curve, as the curves keep them
    const RtInt ncopies = curves != nullptr && nvertices != nullptr && ncurves > 0 ? ncurves : 0;
    const RtInt count = Params_count(n, tokens);
    for (RtInt i = 0; i < count && ncopies > 0; ++i) {
        const Var* first = VarListFindByName(&curves[0].vars, tokens[i]);
        if (first == nullptr)
            continue;
        const int per_value = first->etype == VAR_TYPE_FLOAT ? 1 : 3;
        if (first->etype != VAR_TYPE_FLOAT && first->etype != VAR_TYPE_POINT &&
            first->etype != VAR_TYPE_COLOR && first->etype != VAR_TYPE_VECTOR &&
            first->etype != VAR_TYPE_NORMAL) {
            // the writer's message for types it does not write
            RibgenPrintVars(e, first, value_at(values, i));
            continue;
        }
        fputc(' ', out);
        quoted(out, first->name);
        fputs(" [", out);
        for (RtInt c = 0; c < ncopies; ++c) {
            const Var* v = VarListFindByName(&curves[c].vars, tokens[i]);
            const float* f = v != nullptr ? static_cast<const float*>(v->data) : nullptr;
            for (uint32_t k = 0; f != nullptr && k < v->count; ++k)
                numbers(out, f + static_cast<size_t>(per_value) * k, per_value);
        }
        fputs(" ]\n", out);
    }
}

void Ribgen_LightSource(Engine* e, Object* obj, RtToken name, RtInt id, RtInt n,
                        const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    keyword(e->rib_out, RIB_LIGHTSOURCE);
    fputc(' ', e->rib_out);
    quoted(e->rib_out, name);
    fprintf(e->rib_out, " %d\n", id);
    print_params(e, obj, n, tokens, values);
}

void Ribgen_Illuminate(Engine* e, RtInt id, int16_t onoff) {
    if (e->rib_out == nullptr)
        return;
    keyword(e->rib_out, RIB_ILLUMINATE);
    fprintf(e->rib_out, " %d %d\n", id, onoff);
}

// the shader's parameters are not written
void Ribgen_Surface(Engine* e, RtToken name, RtInt, const RtToken[], const RtPointer[]) {
    if (e->rib_out == nullptr)
        return;
    keyword(e->rib_out, RIB_SURFACE);
    fputc(' ', e->rib_out);
    quoted(e->rib_out, name);
    fputc('\n', e->rib_out);
}

void Ribgen_Displacement(Engine* e, RtToken name, RtInt, const RtToken[], const RtPointer[]) {
    if (e->rib_out == nullptr)
        return;
    keyword(e->rib_out, RIB_DISPLACEMENT);
    fputc(' ', e->rib_out);
    quoted(e->rib_out, name);
    fputc('\n', e->rib_out);
}
