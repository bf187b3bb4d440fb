// RIB writer: the RIB text of every Ri call that succeeded.
#include "rib/ribgen.h"

#include <stdio.h>

#include "math/basis.h"
#include "math/matrix.h"
#include "ri/engine.h"
#include "ri/params.h"

namespace {
// a null string is written as an empty one
const char* str(const char* s) {
    return s != nullptr ? s : "";
}

double d(float f) {
    return static_cast<double>(f);
}

const void* value_at(const RtPointer values[], RtInt i) {
    return values != nullptr ? values[i] : nullptr;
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

void print_matrix(Engine* e, const char* keyword, const float (*m)[4]) {
    if (e->rib_out == nullptr)
        return;
    fputs(keyword, e->rib_out);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            fprintf(e->rib_out, " %g", d(m[r][c]));
    fputs("]\n", e->rib_out);
}

void print_word(Engine* e, const char* text) {
    if (e->rib_out != nullptr)
        fputs(text, e->rib_out);
}
} // namespace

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
                str(var->type));
        return;
    }
    fprintf(e->rib_out, " \"%s\" [", str(var->name));
    for (uint32_t i = 0; f != nullptr && i < var->count; ++i) {
        if (per_value == 1)
            fprintf(e->rib_out, " %g", d(f[i]));
        else
            fprintf(e->rib_out, " %g %g %g", d(f[3 * i]), d(f[3 * i + 1]), d(f[3 * i + 2]));
    }
    fputs(" ]\n", e->rib_out);
}

void Ribgen_FrameBegin(Engine* e, RtInt frame) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "FrameBegin %d\n", frame);
}
void Ribgen_FrameEnd(Engine* e) {
    print_word(e, "FrameEnd\n");
}
void Ribgen_WorldBegin(Engine* e) {
    print_word(e, "WorldBegin\n");
}
void Ribgen_WorldEnd(Engine* e) {
    print_word(e, "WorldEnd\n");
}
void Ribgen_AttributeBegin(Engine* e) {
    print_word(e, "AttributeBegin\n");
}
void Ribgen_AttributeEnd(Engine* e) {
    print_word(e, "AttributeEnd\n");
}
void Ribgen_TransformBegin(Engine* e) {
    print_word(e, "TransformBegin\n");
}
void Ribgen_TransformEnd(Engine* e) {
    print_word(e, "TransformEnd\n");
}

void Ribgen_Format(Engine* e, RtInt xresolution, RtInt yresolution, RtFloat pixelaspect) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "Format %d %d %g\n", xresolution, yresolution, d(pixelaspect));
}

void Ribgen_FrameAspectRatio(Engine* e, RtFloat ratio) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "FrameAspectRatio %g\n", d(ratio));
}

void Ribgen_ScreenWindow(Engine* e, RtFloat left, RtFloat right, RtFloat bottom, RtFloat top) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "ScreenWindow %g %g %g %g\n", d(left), d(right), d(bottom), d(top));
}

void Ribgen_CropWindow(Engine* e, RtFloat xmin, RtFloat xmax, RtFloat ymin, RtFloat ymax) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "CropWindow %g %g %g %g\n", d(xmin), d(xmax), d(ymin), d(ymax));
}

void Ribgen_Clipping(Engine* e, RtFloat hither, RtFloat yon) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "Clipping %g %g\n", d(hither), d(yon));
}

// RIB readers take the field of view as a bare number.
void Ribgen_Perspective(Engine* e, RtFloat fov) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "Perspective %g\n", d(fov));
}

void Ribgen_Projection(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                       const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    fprintf(e->rib_out, "Projection \"%s\"", str(name));
    const RtInt count = Params_count(n, tokens);
    for (RtInt i = 0; i < count; ++i) {
        const void* v = value_at(values, i);
        if (tokens[i] != RI_FOV || v == nullptr)
            continue;
        fprintf(e->rib_out, " \"%s\"", tokens[i]);
        fprintf(e->rib_out, " [%g]", d(*static_cast<const float*>(v)));
    }
    fputs("\n", e->rib_out);
}

void Ribgen_Display(Engine* e, RtString name, RtToken type, RtToken mode, RtInt n,
                    const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    fprintf(e->rib_out, "Display \"%s\" \"%s\" \"%s\"", str(name), str(type), str(mode));
    const RtInt count = Params_count(n, tokens);
    for (RtInt i = 0; i < count; ++i)
        fprintf(e->rib_out, "\"%s\" \"%s\"", tokens[i],
                str(static_cast<const char*>(value_at(values, i))));
    fputs("\n", e->rib_out);
}

void Ribgen_Color(Engine* e, const RtFloat* color) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "Color [%g %g %g]\n", d(color[0]), d(color[1]), d(color[2]));
}

void Ribgen_ShadingRate(Engine* e, RtFloat rate) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "ShadingRate %g\n", d(rate));
}

void Ribgen_Sides(Engine* e, RtInt sides) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "Sides %d\n", sides);
}

void Ribgen_Basis(Engine* e, const float (*ubasis)[4], RtInt ustep, const float (*vbasis)[4],
                  RtInt vstep) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "Basis \"%s\" %d \"%s\" %d\n", basis_name(ubasis), ustep,
                basis_name(vbasis), vstep);
}

void Ribgen_Identity(Engine* e) {
    print_word(e, "Identity\n");
}
void Ribgen_Transform(Engine* e, const float (*m)[4]) {
    print_matrix(e, "Transform [", m);
}
void Ribgen_ConcatTransform(Engine* e, const float (*m)[4]) {
    print_matrix(e, "ConcatTransform [", m);
}

void Ribgen_Translate(Engine* e, RtFloat dx, RtFloat dy, RtFloat dz) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "Translate %g %g %g\n", d(dx), d(dy), d(dz));
}

void Ribgen_Scale(Engine* e, RtFloat sx, RtFloat sy, RtFloat sz) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "Scale %g %g %g\n", d(sx), d(sy), d(sz));
}

void Ribgen_Rotate(Engine* e, RtFloat angle, RtFloat dx, RtFloat dy, RtFloat dz) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "Rotate %g %g %g %g\n", d(angle), d(dx), d(dy), d(dz));
}

void Ribgen_Sphere(Engine* e, Object* obj, RtFloat radius, RtFloat zmin, RtFloat zmax,
                   RtFloat thetamax, RtInt n, const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    fprintf(e->rib_out, "Sphere %g %g %g %g\n", d(radius), d(zmin), d(zmax), d(thetamax));
    print_params(e, obj, n, tokens, values);
}

void Ribgen_Patch(Engine* e, Object* obj, RtToken type, RtInt n, const RtToken tokens[],
                  const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    fprintf(e->rib_out, "Patch \"%s\"", str(type));
    print_params(e, obj, n, tokens, values);
}

void Ribgen_Patchmesh(Engine* e, Object* obj, RtToken type, RtInt nu, RtToken uwrap, RtInt nv,
                      RtToken vwrap, RtInt n, const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    fprintf(e->rib_out, "PatchMesh \"%s\" %d \"%s\" %d \"%s\"", str(type), nu, str(uwrap), nv,
            str(vwrap));
    print_params(e, obj, n, tokens, values);
}

void Ribgen_Polygon(Engine* e, Object* obj, RtInt n, const RtToken tokens[],
                    const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    fputs("Polygon", e->rib_out);
    print_params(e, obj, n, tokens, values);
}

void Ribgen_PointsPolygons(Engine* e, RtInt npolys, const RtInt nvertices[], const RtInt vertices[],
                           RtInt n, const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    FILE* out = e->rib_out;
    fputs("PointsPolygons", out);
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
            fputs(" ]\n", out);
            npoints = largest + 1;
            fprintf(out, " \"%s\" [", tokens[p]);
            for (RtInt i = 0; v != nullptr && i < npoints; ++i)
                fprintf(out, " %g %g %g", d(v[3 * i]), d(v[3 * i + 1]), d(v[3 * i + 2]));
            fputs(" ]\n", out);
        } else if (tokens[p] == RI_N) {
            // normals are written turned around
            fprintf(out, " \"%s\" [", tokens[p]);
            for (RtInt i = 0; v != nullptr && i < npoints; ++i)
                fprintf(out, " %g %g %g", d(-v[3 * i]), d(-v[3 * i + 1]), d(-v[3 * i + 2]));
            fputs(" ]\n", out);
        }
    }
}

void Ribgen_Curves(Engine* e, Object* curves, RtToken type, RtInt ncurves, const RtInt nvertices[],
                   RtToken wrap, RtInt n, const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    fprintf(e->rib_out, "Curves \"%s\" [", str(type));
    for (RtInt i = 0; nvertices != nullptr && i < ncurves; ++i)
        fprintf(e->rib_out, " %d", nvertices[i]);
    fprintf(e->rib_out, " ] \"%s\"", str(wrap));
    print_params(e, curves, n, tokens, values);
}

void Ribgen_LightSource(Engine* e, Object* obj, RtToken name, RtInt id, RtInt n,
                        const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    fprintf(e->rib_out, "LightSource \"%s\" %d\n", str(name), id);
    print_params(e, obj, n, tokens, values);
}

void Ribgen_Illuminate(Engine* e, RtInt id, int16_t onoff) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "Illuminate %d %d\n", id, onoff);
}

void Ribgen_Surface(Engine* e, RtToken name, RtInt, const RtToken[], const RtPointer[]) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "Surface \"%s\"\n", str(name));
}

void Ribgen_Displacement(Engine* e, RtToken name, RtInt, const RtToken[], const RtPointer[]) {
    if (e->rib_out != nullptr)
        fprintf(e->rib_out, "Displacement \"%s\"\n", str(name));
}
