// RIB writer: the RIB text of every Ri call that succeeded.
#include "rib/ribgen.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/error.h"
#include "math/basis.h"
#include "math/matrix.h"
#include "ri/engine.h"
#include "ri/params.h"
#include "rib/ribkeywords.h"

namespace {
// significant digits of every float written; 6 is "%g"
int digits = RIBGEN_DIGITS_DEFAULT;

// Spells out the float to double promotion that a variadic call such as fprintf makes anyway.
double d(float f) {
    return static_cast<double>(f);
}

// A null value array stands for a null pointer at each index. The callers then decide what that
// means: RibgenPrintVars turns to the object's copy, while params_end and Ribgen_Projection leave
// the parameter out.
const void* value_at(const RtPointer values[], RtInt i) {
    return values != nullptr ? values[i] : nullptr;
}

// The request is the index into rib_keyword, so the enum and that table must keep the same order.
// No blank or line end is added, and the stream must not be null.
void keyword(FILE* out, RibRequest request) {
    fputs(rib_keyword[request], out);
}

// One float, without a blank before it.
void number(FILE* out, float f) {
    // The precision comes from digits at run time. The float 0.1 comes out as 0.1 with 6 digits
    // but as 0.100000001 with 9.
    fprintf(out, "%.*g", digits, d(f));
}

// " %g" for each of n floats.
void numbers(FILE* out, const float* f, int n) {
    for (int i = 0; i < n; ++i) {
        // The blank goes before the number, so callers can write a keyword or an opening bracket
        // first and need no separator of their own.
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
        // Reading one byte ahead stays inside the string: *p is not the terminator here, so p[1]
        // is at worst the terminator itself.
        const char next = p[1];
        // The case next == '\0' matters because the closing quote follows at once, and a lone
        // backslash there would escape it. As an example, a\7 is written as a\\7, while a\d goes
        // out unchanged.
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
    // Without an object there is no record of the variables' types and counts, so no parameter can
    // be written.
    if (obj == nullptr)
        return;
    const RtInt count = Params_count(n, tokens);
    for (RtInt i = 0; i < count; ++i) {
        // The caller's token gives just the name. Type and element count come from the object's
        // variable, and a token the object holds no variable for is left out.
        Var* v = VarListFindByName(&obj->vars, tokens[i]);
        if (v != nullptr)
            RibgenPrintVars(e, v, value_at(values, i));
    }
}

// The basis is recognised by the address of its array, not by its sixteen numbers. A caller must
// therefore pass the Ri array itself to get its name; any other pointer, null included, comes out
// as "bezier".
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

// Writes the sixteen values row by row inside a single pair of brackets, with no mark between
// rows. m must point to four rows, as it is not tested for null.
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
    // This test is repeated in each writer that touches the stream: a null rib_out means that no
    // RIB is wanted, and the call then has no effect.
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

// Clamps the setting to 1 to 17, so 0 becomes 1 and 40 becomes 17. Seventeen significant digits
// are enough to restore any double exactly. The setting is shared by all engines, as digits
// belongs to the namespace and not to an Engine.
void Ribgen_set_digits(int n) {
    digits = n < 1 ? 1 : (n > 17 ? 17 : n);
}

// Writes one parameter as a name and a bracketed list, and ends the line. The type and the count
// come from var, so a non-null values must hold at least var->count elements of that type.
void RibgenPrintVars(Engine* e, const Var* var, const void* values) {
    // Tested before the type, so an unsupported type raises its warning only while RIB is being
    // written.
    if (e->rib_out == nullptr || var == nullptr)
        return;
    // the object's own copy stands in for a null value pointer (it was zero-filled)
    const float* f = static_cast<const float*>(values != nullptr ? values : var->data);
    // Floats per element: 1 for a float and 3 for the point-like types and colors.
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
        Error_report(ERROR_UNIMPLEMENT, ERROR_WARNING,
                     "RibgenPrintArgs(): Type handling of \"%s\" not implemented!\n",
                     var->type != nullptr ? var->type : "");
        // Leaves before the name is written, so an unsupported parameter puts nothing at all into
        // the RIB.
        return;
    }
    fputc(' ', e->rib_out);
    quoted(e->rib_out, var->name);
    fputs(" [", e->rib_out);
    // A point variable with a count of 4 gives four groups of three, so 12 numbers. The offset is
    // computed in size_t so that large counts do not wrap in 32 bits. If both value pointers are
    // null the brackets stay empty.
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
    // The format ends in a blank because number() writes none before the float.
    fprintf(e->rib_out, " %d %d ", xresolution, yresolution);
    number(e->rib_out, pixelaspect);
    fputc('\n', e->rib_out);
}

void Ribgen_FrameAspectRatio(Engine* e, RtFloat ratio) {
    // A single argument is passed as an array of length one by taking the address of the
    // parameter.
    print_floats(e, RIB_FRAMEASPECTRATIO, &ratio, 1);
}

void Ribgen_ScreenWindow(Engine* e, RtFloat left, RtFloat right, RtFloat bottom, RtFloat top) {
    // The array fixes the order in which the arguments appear in the RIB; print_floats writes them
    // as they stand.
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

// Writes the name and, from the parameter list, nothing but the field of view. Other parameters
// are skipped without a message.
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
        // This compares token pointers, not text, so the caller's token must be the RI_FOV pointer
        // itself. The null test has to come before the dereference below.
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

// Writes name, type and mode as three quoted strings, then each parameter as a quoted name and a
// quoted value, without brackets or a type lookup.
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
        // The value pointer is read as the characters of the string. This differs from params_end,
        // where a string value is an array of string pointers. A null value comes out as an empty
        // string.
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
    // The first component is written on its own so that no blank follows the bracket: 1, 0.5, 0
    // gives [1 0.5 0]. color is read without a null test and must hold three floats.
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

// Each direction is a basis name followed by its step, u first. The matrices are never written as
// numbers; basis_name picks a name for each.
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

// The four numbers fill the first line, which print_floats ends. Each parameter then follows on a
// line of its own, typed by the variables kept in obj.
void Ribgen_Sphere(Engine* e, Object* obj, RtFloat radius, RtFloat zmin, RtFloat zmax,
                   RtFloat thetamax, RtInt n, const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    const float f[4] = {radius, zmin, zmax, thetamax};
    print_floats(e, RIB_SPHERE, f, 4);
    print_params(e, obj, n, tokens, values);
}

// Shared by several quadrics: the caller picks the keyword and gives the arguments in the order
// the RIB needs. args must hold nargs floats.
void Ribgen_QuadricObject(Engine* e, Object* obj, RibRequest request, const RtFloat* args,
                          int nargs, RtInt n, const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    print_floats(e, request, args, nargs);
    print_params(e, obj, n, tokens, values);
}

void Ribgen_Patch(Engine* e, Object* obj, RtToken type, RtInt n, const RtToken tokens[],
                  const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    keyword(e->rib_out, RIB_PATCH);
    fputc(' ', e->rib_out);
    quoted(e->rib_out, type);
    // The keyword line is still open here. RibgenPrintVars begins with a blank and ends with a
    // line end, so the first parameter completes this line and later ones get lines of their own.
    print_params(e, obj, n, tokens, values);
}

// Writes the arguments in the order type, nu, uwrap, nv, vwrap. As in Ribgen_Patch, the first
// parameter ends the line.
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
    // A polygon has no arguments of its own: the number of vertices is implied by the length of
    // the parameter arrays.
    print_params(e, obj, n, tokens, values);
}

// Works from the caller's arrays instead of an object. The connectivity is written when RI_P is
// met, since in RIB it stands before the parameters, and the number of points is derived from the
// indices on the way.
void Ribgen_PointsPolygons(Engine* e, RtInt npolys, const RtInt nvertices[], const RtInt vertices[],
                           RtInt n, const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    FILE* out = e->rib_out;
    keyword(out, RIB_POINTSPOLYGONS);
    // A null count array or a negative npolys gives zero polygons, so the loops below never read
    // nvertices in those cases.
    const RtInt polys = nvertices != nullptr && npolys > 0 ? npolys : 0;
    // Set by the RI_P branch and read by the RI_N branch, so the normals rely on RI_P standing
    // earlier in the list.
    RtInt npoints = 0;
    const RtInt count = Params_count(n, tokens);
    for (RtInt p = 0; p < count; ++p) {
        const float* v = static_cast<const float*>(value_at(values, p));
        // Tokens are compared by pointer. Parameters other than RI_P and RI_N are passed over.
        if (tokens[p] == RI_P) {
            fputs(" [", out);
            for (RtInt i = 0; i < polys; ++i)
                fprintf(out, " %d", nvertices[i]);
            fputs(" ] [", out);
            RtInt largest = 0;
            // Runs on across polygons while k restarts for each, as vertices is one flat list.
            // With nvertices {3, 4} the second polygon reads entries 3 to 6.
            RtInt j = 0;
            for (RtInt i = 0; i < polys; ++i) {
                for (RtInt k = 0; k < nvertices[i] && vertices != nullptr; ++k, ++j) {
                    fprintf(out, " %d", vertices[j]);
                    if (vertices[j] > largest)
                        largest = vertices[j];
                }
            }
            fputs(" ]\n ", out);
            // The interface passes no point count, so it is taken as the largest index plus one.
            // If the largest index is 5 there are 6 points, and 18 floats are read from the
            // values.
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

// curves is an array of ncurves objects, one for each curve. Every supported parameter is gathered
// from all of them into a single bracketed list, because the RIB request describes the whole set
// at once.
void Ribgen_Curves(Engine* e, Object* curves, RtToken type, RtInt ncurves, const RtInt nvertices[],
                   RtToken wrap, RtInt n, const RtToken tokens[], const RtPointer values[]) {
    if (e->rib_out == nullptr)
        return;
    FILE* out = e->rib_out;
    keyword(out, RIB_CURVES);
    fputc(' ', out);
    quoted(out, type);
    fputs(" [", out);
    // nvertices is tested in the loop condition, so a null array leaves the brackets empty.
    for (RtInt i = 0; nvertices != nullptr && i < ncurves; ++i)
        fprintf(out, " %d", nvertices[i]);
    fputs(" ] ", out);
    quoted(out, wrap);
    // each parameter with the values of every curve, as the curves keep them
    const RtInt ncopies = curves != nullptr && nvertices != nullptr && ncurves > 0 ? ncurves : 0;
    const RtInt count = Params_count(n, tokens);
    for (RtInt i = 0; i < count && ncopies > 0; ++i) {
        // The first curve decides whether a parameter is written and with which type. The later
        // curves are taken to hold the same type under that name.
        const Var* first = VarListFindByName(&curves[0].vars, tokens[i]);
        if (first == nullptr)
            continue;
        // This value is meaningful only for the five types let through by the test that follows.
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
        // Joins the curves' data in order. Two curves with four points each give 8 points, so 24
        // numbers in one list. The numbers come from the copies in the objects, not from values.
        for (RtInt c = 0; c < ncopies; ++c) {
            const Var* v = VarListFindByName(&curves[c].vars, tokens[i]);
            const float* f = v != nullptr ? static_cast<const float*>(v->data) : nullptr;
            // The count is read from each curve's own variable, so curves may differ in length. A
            // curve without the variable or without data adds nothing.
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
    // The id is the number by which a later Illuminate names this light. The line ends here, so
    // the parameters go on lines of their own.
    fprintf(e->rib_out, " %d\n", id);
    print_params(e, obj, n, tokens, values);
}

void Ribgen_Illuminate(Engine* e, RtInt id, int16_t onoff) {
    if (e->rib_out == nullptr)
        return;
    keyword(e->rib_out, RIB_ILLUMINATE);
    // onoff is promoted to int by the variadic call, so %d fits it. The value is written as given,
    // not reduced to 0 or 1 as in Ribgen_Matte.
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

// The parameter list is left out here as well, which is why those arguments have no names.
void Ribgen_Displacement(Engine* e, RtToken name, RtInt, const RtToken[], const RtPointer[]) {
    if (e->rib_out == nullptr)
        return;
    keyword(e->rib_out, RIB_DISPLACEMENT);
    fputc(' ', e->rib_out);
    quoted(e->rib_out, name);
    fputc('\n', e->rib_out);
}

// The requests of the interface that the engine does not keep, each written
// on one line.
namespace {
// Sizes of a request's parameters by class.
struct ClassCounts {
    // Number of elements for uniform parameters, such as one for each face of a mesh.
    uint32_t uniform;
    // Number of elements for varying parameters.
    uint32_t varying;
    // Number of elements for vertex parameters. It differs from varying only for NuPatch, where
    // control points and segment corners are counted apart.
    uint32_t vertex;
    // Number of elements for facevarying parameters: one for each corner of each face, so a point
    // shared by faces counts several times.
    uint32_t facevarying;
};
// For requests without geometry: a parameter of any class is then a single element, and only its
// type and array length decide how many values are read.
constexpr ClassCounts kOneOfEach = {1, 1, 1, 1};

// Makes a caller's count fit for unsigned loops. Without it, -1 would turn into 4294967295 and a
// loop would run far past the array.
uint32_t nonneg(RtInt v) {
    return v > 0 ? static_cast<uint32_t>(v) : 0;
}

// A parameter's type: an element type, a class and the values per element.
struct ParamType {
    int32_t etype;
    int32_t eclass; // -1: facevarying
    // The width of the type times the array length, so a color[2] has 6.
    uint32_t per_value;
};

// How many numbers, strings or integers make up one element. Types not listed, such as float,
// string and integer, count as one.
uint32_t type_width(int32_t etype) {
    switch (etype) {
    case VAR_TYPE_POINT:
    case VAR_TYPE_COLOR:
    case VAR_TYPE_VECTOR:
    case VAR_TYPE_NORMAL:
        return 3;
    case VAR_TYPE_HPOINT:
        return 4;
    case VAR_TYPE_MATRIX:
        return 16;
    default:
        return 1;
    }
}

// Takes the next blank-separated word of s into w (at most size - 1 bytes).
const char* word(const char* s, char* w, size_t size) {
    while (*s == ' ')
        ++s;
    size_t n = 0;
    while (*s != '\0' && *s != ' ') {
        // An over-long word is still read to its end, so its tail is not mistaken for the next
        // word. The bytes that do not fit are dropped, and one place is kept for the terminator.
        // size must be at least 1.
        if (n + 1 < size)
            w[n++] = *s;
        ++s;
    }
    w[n] = '\0';
    // Returns the place just behind the word, from which the next call goes on. At the end of the
    // string w is left empty, which tells the caller to stop.
    return s;
}

// table and codes run in parallel, and a null entry ends the table. Failure is -2 because -1
// already means facevarying in ParamType.
int32_t find_word(const char* const* table, const int32_t* codes, const char* w) {
    for (int i = 0; table[i] != nullptr; ++i)
        if (strcmp(table[i], w) == 0)
            return codes[i];
    return -2;
}

// "[class] type[[n]] name": the inline declarations of parameter tokens.
bool inline_type(const char* token, ParamType* t) {
    char words[3][64];
    int count = 0;
    const char* s = token;
    while (count < 3) {
        s = word(s, words[count], sizeof words[count]);
        if (words[count][0] == '\0')
            break;
        ++count;
    }
    // nothing may follow the name
    while (*s == ' ')
        ++s;
    // Two words are a type and a name; three have a class in front. "float" followed by a blank
    // has too few words and "uniform float x y" too many, so both are refused.
    if (count < 2 || *s != '\0')
        return false;
    // A declaration without a class, such as "point Q", counts as uniform.
    t->eclass = VAR_CLASS_UNIFORM;
    int type_word = 0;
    if (count == 3) {
        // facevarying is tested by hand and given -1, the code that class_count expects for it.
        t->eclass = strcmp(words[0], "facevarying") == 0
                        ? -1
                        : find_word(VAR_CLASSES, VAR_ECLASSES, words[0]);
        if (t->eclass == -2)
            return false;
        type_word = 1;
    }
    char* type = words[type_word];
    uint32_t array = 1;
    char* bracket = strchr(type, '[');
    if (bracket != nullptr) {
        // strtoul stops at the closing bracket. Cutting the word at the opening one afterwards
        // leaves the bare type name for the lookup: "float[3]" becomes "float" with an array
        // length of 3.
        array = static_cast<uint32_t>(strtoul(bracket + 1, nullptr, 10));
        *bracket = '\0';
    }
    t->etype = strcmp(type, "int") == 0 ? VAR_TYPE_INTEGER : find_word(VAR_TYPES, VAR_ETYPES, type);
    // A length of zero comes from "float[0]" as well as from "float[]", where there are no digits
    // to read. Both are refused.
    if (t->etype == -2 || array == 0)
        return false;
    // For "varying color[2] c" this is 3 * 2 = 6 values for each varying element.
    t->per_value = type_width(t->etype) * array;
    return true;
}

// Finds the type of a parameter from its token alone, as these requests have no object to ask. A
// blank in the token marks an inline declaration; otherwise the name is looked up among the
// engine's declared variables. On false, params_end drops the parameter.
bool param_type(Engine* e, const char* token, ParamType* t) {
    if (token == nullptr)
        return false;
    if (strchr(token, ' ') != nullptr)
        return inline_type(token, t);
    const Var* v = VarListFindByName(&e->declared, token);
    if (v == nullptr)
        return false;
    t->etype = v->etype;
    t->eclass = v->eclass;
    t->per_value = type_width(v->etype);
    return true;
}

// Picks the element count for the parameter's class. A class other than the four named ones has a
// single element.
uint32_t class_count(const ParamType& t, const ClassCounts& c) {
    switch (t.eclass) {
    case VAR_CLASS_VERTEX:
        return c.vertex;
    case VAR_CLASS_VARYING:
        return c.varying;
    case VAR_CLASS_UNIFORM:
        return c.uniform;
    case -1:
        return c.facevarying;
    default:
        return 1;
    }
}

// Writes a leading blank, like int_arg and the array writers below, so arguments can be chained in
// any order without separators.
void string_arg(FILE* out, const char* s) {
    fputc(' ', out);
    quoted(out, s);
}

void int_arg(FILE* out, RtInt i) {
    fprintf(out, " %d", i);
}

// Blanks go only between the values: three floats give [0 0.5 1]. A null array gives [] whatever n
// says, so callers may pass optional arrays straight through.
void float_array(FILE* out, const float* f, uint32_t n) {
    fputs(" [", out);
    for (uint32_t i = 0; f != nullptr && i < n; ++i) {
        if (i > 0)
            fputc(' ', out);
        number(out, f[i]);
    }
    fputc(']', out);
}

// The same layout as float_array, with the blank put into the format from the second value on.
void int_array(FILE* out, const RtInt* v, uint32_t n) {
    fputs(" [", out);
    for (uint32_t i = 0; v != nullptr && i < n; ++i)
        fprintf(out, i > 0 ? " %d" : "%d", v[i]);
    fputc(']', out);
}

// A null entry inside the array is written as an empty string by quoted, so the number of strings
// stays right.
void string_array(FILE* out, const RtToken* s, uint32_t n) {
    fputs(" [", out);
    for (uint32_t i = 0; s != nullptr && i < n; ++i) {
        if (i > 0)
            fputc(' ', out);
        quoted(out, s[i]);
    }
    fputc(']', out);
}

// The parameter list, then the line end.
void params_end(Engine* e, FILE* out, RtInt n, const RtToken tokens[], const RtPointer values[],
                const ClassCounts& counts) {
    const RtInt count = Params_count(n, tokens);
    for (RtInt i = 0; i < count; ++i) {
        ParamType t;
        const void* v = value_at(values, i);
        // Without a known type the number of values cannot be told, so name and values are left
        // out together. A null value pointer is treated the same way, as there is no object's copy
        // to fall back on here.
        if (!param_type(e, tokens[i], &t) || v == nullptr)
            continue;
        // With 8 varying elements, a varying color gives 8 * 3 = 24 values. The caller's array
        // must hold that many, since nothing here can check its length.
        const uint32_t values_n = class_count(t, counts) * t.per_value;
        // The token is written as it came, so an inline declaration stays in the RIB and a reader
        // learns the type from it.
        string_arg(out, tokens[i]);
        fputs(" [", out);
        for (uint32_t k = 0; k < values_n; ++k) {
            fputc(' ', out);
            // The element type decides how the untyped memory is read: as string pointers, as
            // integers or, for all remaining types, as floats.
            if (t.etype == VAR_TYPE_STRING)
                quoted(out, static_cast<const RtString*>(v)[k]);
            else if (t.etype == VAR_TYPE_INTEGER)
                fprintf(out, "%d", static_cast<const RtInt*>(v)[k]);
            else
                number(out, static_cast<const float*>(v)[k]);
        }
        fputs(" ]", out);
    }
    fputc('\n', out);
}

// Writes the keyword and returns the stream, or null when no RIB is wanted. Callers must test the
// result before writing and must end the line themselves.
FILE* start(Engine* e, RibRequest request) {
    if (e->rib_out == nullptr)
        return nullptr;
    fputs(rib_keyword[request], e->rib_out);
    return e->rib_out;
}

void other_word(Engine* e, RibRequest request) {
    FILE* out = start(e, request);
    if (out != nullptr)
        fputc('\n', out);
}

void other_floats(Engine* e, RibRequest request, const float* f, int n) {
    FILE* out = start(e, request);
    if (out == nullptr)
        return;
    numbers(out, f, n);
    fputc('\n', out);
}

// A request of a name and a parameter list of single values.
void other_named(Engine* e, RibRequest request, RtToken name, RtInt n, const RtToken tokens[],
                 const RtPointer values[]) {
    FILE* out = start(e, request);
    if (out == nullptr)
        return;
    // The name comes before the parameters, and params_end ends the line even if no parameter is
    // written.
    string_arg(out, name);
    params_end(e, out, n, tokens, values, kOneOfEach);
}

// Adds up a list of counts to get the length of the next array, taking negative entries as zero:
// {3, -1, 4} gives 7. A null list gives 0, and so an empty array later on.
uint32_t sum(const RtInt* v, RtInt n) {
    uint32_t s = 0;
    for (RtInt i = 0; v != nullptr && i < n; ++i)
        s += nonneg(v[i]);
    return s;
}

// One more than the largest index: the vertex count of an indexed mesh.
uint32_t index_span(const RtInt* v, uint32_t n) {
    // Starting at -1 makes an empty or null list give 0 vertices. The indices {0, 2, 5, 1} give 6.
    RtInt largest = -1;
    for (uint32_t i = 0; v != nullptr && i < n; ++i)
        if (v[i] > largest)
            largest = v[i];
    return static_cast<uint32_t>(largest + 1);
}

// Ties a filter function to its RIB name, as RIB cannot hold a function pointer.
struct NamedFilter {
    RtFilterFunc filter;
    const char* name;
};
} // namespace

// Looks the filter up by the address of its function. A function outside the table is given the
// name "box", so the result is never null. The names are string literals and must not be freed.
const char* Ribgen_filter_name(RtFilterFunc filter) {
    const NamedFilter filters[] = {
        {RiBoxFilter, "box"},
        {RiTriangleFilter, "triangle"},
        {RiCatmullRomFilter, "catmull-rom"},
        {RiGaussianFilter, "gaussian"},
        {RiSincFilter, "sinc"},
    };
    for (const NamedFilter& f : filters)
        if (f.filter == filter)
            return f.name;
    return "box";
}

void Ribgen_ErrorHandler(Engine* e, RtErrorHandler handler) {
    FILE* out = start(e, RIB_ERRORHANDLER);
    if (out == nullptr)
        return;
    // a client's own handler has no RIB name; it prints like the default
    const char* name = "print";
    if (handler == RiErrorIgnore)
        name = "ignore";
    else if (handler == RiErrorAbort)
        name = "abort";
    string_arg(out, name);
    fputc('\n', out);
}

void Ribgen_SolidBegin(Engine* e, RtToken operation) {
    // With an empty parameter list other_named writes just the keyword and the quoted word.
    // Ribgen_ShadingInterpolation and Ribgen_Orientation use it the same way.
    other_named(e, RIB_SOLIDBEGIN, operation, 0, nullptr, nullptr);
}
void Ribgen_SolidEnd(Engine* e) {
    other_word(e, RIB_SOLIDEND);
}

// The id is the caller's number for the object; Ribgen_ObjectInstance must be given the same one
// to refer to it.
void Ribgen_ObjectBegin(Engine* e, RtInt id) {
    FILE* out = start(e, RIB_OBJECTBEGIN);
    if (out != nullptr)
        fprintf(out, " %d\n", id);
}
void Ribgen_ObjectEnd(Engine* e) {
    other_word(e, RIB_OBJECTEND);
}
void Ribgen_ObjectInstance(Engine* e, RtInt id) {
    FILE* out = start(e, RIB_OBJECTINSTANCE);
    if (out != nullptr)
        fprintf(out, " %d\n", id);
}

void Ribgen_MotionBegin(Engine* e, RtInt n, const RtFloat times[]) {
    FILE* out = start(e, RIB_MOTIONBEGIN);
    if (out == nullptr)
        return;
    // A negative n is taken as zero, and a null times gives empty brackets.
    float_array(out, times, nonneg(n));
    fputc('\n', out);
}
void Ribgen_MotionEnd(Engine* e) {
    other_word(e, RIB_MOTIONEND);
}

void Ribgen_ClippingPlane(Engine* e, RtFloat x, RtFloat y, RtFloat z, RtFloat nx, RtFloat ny,
                          RtFloat nz) {
    const float f[6] = {x, y, z, nx, ny, nz};
    other_floats(e, RIB_CLIPPINGPLANE, f, 6);
}
void Ribgen_DepthOfField(Engine* e, RtFloat fstop, RtFloat focallength, RtFloat focaldistance) {
    const float f[3] = {fstop, focallength, focaldistance};
    other_floats(e, RIB_DEPTHOFFIELD, f, 3);
}
void Ribgen_Shutter(Engine* e, RtFloat opentime, RtFloat closetime) {
    const float f[2] = {opentime, closetime};
    other_floats(e, RIB_SHUTTER, f, 2);
}
void Ribgen_PixelVariance(Engine* e, RtFloat variation) {
    other_floats(e, RIB_PIXELVARIANCE, &variation, 1);
}
void Ribgen_PixelSamples(Engine* e, RtFloat xsamples, RtFloat ysamples) {
    const float f[2] = {xsamples, ysamples};
    other_floats(e, RIB_PIXELSAMPLES, f, 2);
}
void Ribgen_PixelFilter(Engine* e, RtFilterFunc filter, RtFloat xwidth, RtFloat ywidth) {
    FILE* out = start(e, RIB_PIXELFILTER);
    if (out == nullptr)
        return;
    // The filter goes out by name, followed by its two widths as bare numbers.
    string_arg(out, Ribgen_filter_name(filter));
    const float f[2] = {xwidth, ywidth};
    numbers(out, f, 2);
    fputc('\n', out);
}
void Ribgen_Exposure(Engine* e, RtFloat gain, RtFloat gamma) {
    const float f[2] = {gain, gamma};
    other_floats(e, RIB_EXPOSURE, f, 2);
}
void Ribgen_Imager(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                   const RtPointer values[]) {
    other_named(e, RIB_IMAGER, name, n, tokens, values);
}
void Ribgen_Quantize(Engine* e, RtToken type, RtInt one, RtInt min, RtInt max, RtFloat dither) {
    FILE* out = start(e, RIB_QUANTIZE);
    if (out == nullptr)
        return;
    string_arg(out, type);
    fprintf(out, " %d %d %d", one, min, max);
    // dither is the one float among the arguments, so it goes through numbers to get the chosen
    // precision instead of %d.
    numbers(out, &dither, 1);
    fputc('\n', out);
}
void Ribgen_Hider(Engine* e, RtToken type, RtInt n, const RtToken tokens[],
                  const RtPointer values[]) {
    other_named(e, RIB_HIDER, type, n, tokens, values);
}
void Ribgen_ColorSamples(Engine* e, RtInt n, const RtFloat nRGB[], const RtFloat RGBn[]) {
    FILE* out = start(e, RIB_COLORSAMPLES);
    if (out == nullptr)
        return;
    // Both arrays are matrices with 3 * n entries, one for each pairing of a sample with red,
    // green or blue. For n = 4 each list has 12 numbers.
    float_array(out, nRGB, 3 * nonneg(n));
    float_array(out, RGBn, 3 * nonneg(n));
    fputc('\n', out);
}
void Ribgen_RelativeDetail(Engine* e, RtFloat relativedetail) {
    other_floats(e, RIB_RELATIVEDETAIL, &relativedetail, 1);
}
void Ribgen_Option(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                   const RtPointer values[]) {
    other_named(e, RIB_OPTION, name, n, tokens, values);
}

void Ribgen_Opacity(Engine* e, const RtFloat* color) {
    FILE* out = start(e, RIB_OPACITY);
    if (out == nullptr)
        return;
    // Goes through float_array, so unlike in Ribgen_Color a null pointer gives empty brackets.
    float_array(out, color, 3);
    fputc('\n', out);
}
void Ribgen_TextureCoordinates(Engine* e, const RtFloat st[8]) {
    // Written as eight bare numbers without brackets. st is read without a null test and must hold
    // all eight.
    other_floats(e, RIB_TEXTURECOORDINATES, st, 8);
}
void Ribgen_ShadingInterpolation(Engine* e, RtToken type) {
    other_named(e, RIB_SHADINGINTERPOLATION, type, 0, nullptr, nullptr);
}
void Ribgen_Matte(Engine* e, RtBoolean onoff) {
    FILE* out = start(e, RIB_MATTE);
    // Any nonzero value is written as 1, so the RIB holds just 0 or 1.
    if (out != nullptr)
        fprintf(out, " %d\n", onoff != 0 ? 1 : 0);
}
void Ribgen_Bound(Engine* e, const RtFloat bound[6]) {
    FILE* out = start(e, RIB_BOUND);
    if (out == nullptr)
        return;
    float_array(out, bound, 6);
    fputc('\n', out);
}
void Ribgen_Detail(Engine* e, const RtFloat bound[6]) {
    FILE* out = start(e, RIB_DETAIL);
    if (out == nullptr)
        return;
    float_array(out, bound, 6);
    fputc('\n', out);
}
void Ribgen_DetailRange(Engine* e, RtFloat offlow, RtFloat onlow, RtFloat onhigh, RtFloat offhigh) {
    const float f[4] = {offlow, onlow, onhigh, offhigh};
    other_floats(e, RIB_DETAILRANGE, f, 4);
}
void Ribgen_GeometricApproximation(Engine* e, RtToken type, RtFloat value) {
    FILE* out = start(e, RIB_GEOMETRICAPPROXIMATION);
    if (out == nullptr)
        return;
    string_arg(out, type);
    numbers(out, &value, 1);
    fputc('\n', out);
}
void Ribgen_Orientation(Engine* e, RtToken orientation) {
    other_named(e, RIB_ORIENTATION, orientation, 0, nullptr, nullptr);
}
void Ribgen_ReverseOrientation(Engine* e) {
    other_word(e, RIB_REVERSEORIENTATION);
}
void Ribgen_Attribute(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                      const RtPointer values[]) {
    other_named(e, RIB_ATTRIBUTE, name, n, tokens, values);
}
void Ribgen_Deformation(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                        const RtPointer values[]) {
    other_named(e, RIB_DEFORMATION, name, n, tokens, values);
}
void Ribgen_AreaLightSource(Engine* e, RtToken name, RtInt id, RtInt n, const RtToken tokens[],
                            const RtPointer values[]) {
    FILE* out = start(e, RIB_AREALIGHTSOURCE);
    if (out == nullptr)
        return;
    string_arg(out, name);
    // The light's id stands between the name and the parameters, all on one line, while
    // Ribgen_LightSource puts its parameters on lines of their own.
    int_arg(out, id);
    params_end(e, out, n, tokens, values, kOneOfEach);
}
void Ribgen_Atmosphere(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                       const RtPointer values[]) {
    other_named(e, RIB_ATMOSPHERE, name, n, tokens, values);
}
void Ribgen_Interior(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                     const RtPointer values[]) {
    other_named(e, RIB_INTERIOR, name, n, tokens, values);
}
void Ribgen_Exterior(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                     const RtPointer values[]) {
    other_named(e, RIB_EXTERIOR, name, n, tokens, values);
}

void Ribgen_GeneralPolygon(Engine* e, RtInt nloops, const RtInt nverts[], RtInt n,
                           const RtToken tokens[], const RtPointer values[]) {
    FILE* out = start(e, RIB_GENERALPOLYGON);
    if (out == nullptr)
        return;
    // Dropping to zero loops when nverts is null keeps the counts below in step with the array
    // that is written.
    const uint32_t loops = nverts != nullptr ? nonneg(nloops) : 0;
    int_array(out, nverts, loops);
    const uint32_t points = sum(nverts, static_cast<RtInt>(loops));
    // It is one polygon, so uniform has one element and the other classes have one for each vertex
    // of all loops. An outline of 4 and a hole of 3 give 7.
    params_end(e, out, n, tokens, values, {1, points, points, points});
}

void Ribgen_PointsGeneralPolygons(Engine* e, RtInt npolys, const RtInt nloops[],
                                  const RtInt nverts[], const RtInt verts[], RtInt n,
                                  const RtToken tokens[], const RtPointer values[]) {
    FILE* out = start(e, RIB_POINTSGENERALPOLYGONS);
    if (out == nullptr)
        return;
    // Each array's length is the sum of the one before, so the counts must be worked out in this
    // order. Two polygons with nloops {1, 2} have 3 loops; nverts {4, 4, 3} then gives 11 corners,
    // the length of verts.
    const uint32_t polys = nloops != nullptr ? nonneg(npolys) : 0;
    const uint32_t loops = sum(nloops, static_cast<RtInt>(polys));
    const uint32_t corners = sum(nverts, static_cast<RtInt>(loops));
    int_array(out, nloops, polys);
    int_array(out, nverts, loops);
    int_array(out, verts, corners);
    const uint32_t points = index_span(verts, corners);
    // Uniform values go with polygons, varying and vertex values with the points that the indices
    // reach, and facevarying values with corners. A point used by several loops is counted once as
    // a point but each time as a corner.
    params_end(e, out, n, tokens, values, {polys, points, points, corners});
}

void Ribgen_NuPatch(Engine* e, RtInt nu, RtInt uorder, const RtFloat uknot[], RtFloat umin,
                    RtFloat umax, RtInt nv, RtInt vorder, const RtFloat vknot[], RtFloat vmin,
                    RtFloat vmax, RtInt n, const RtToken tokens[], const RtPointer values[]) {
    FILE* out = start(e, RIB_NUPATCH);
    if (out == nullptr)
        return;
    int_arg(out, nu);
    int_arg(out, uorder);
    // A knot vector has as many entries as control points plus the order: nu = 4 with uorder = 4
    // needs 8 knots.
    float_array(out, uknot, nonneg(nu + uorder));
    const float u[2] = {umin, umax};
    numbers(out, u, 2);
    int_arg(out, nv);
    int_arg(out, vorder);
    float_array(out, vknot, nonneg(nv + vorder));
    const float v[2] = {vmin, vmax};
    numbers(out, v, 2);
    // Segments in each direction: nu = 4, uorder = 4 gives 1 and nv = 6, vorder = 3 gives 4. A
    // count below the order gives 0 by way of nonneg.
    const uint32_t useg = nonneg(1 + nu - uorder), vseg = nonneg(1 + nv - vorder);
    // Corners are shared by neighbouring segments, so there is one more than segments in each
    // direction. 1 by 4 segments have 2 * 5 = 10.
    const uint32_t corners = (useg + 1) * (vseg + 1);
    // In the same example uniform has 4 elements, one for each segment, and vertex has 24, one for
    // each control point.
    params_end(e, out, n, tokens, values, {useg * vseg, corners, nonneg(nu) * nonneg(nv), corners});
}

// Here n is the array of control point counts, one for each curve, and not the length of a
// parameter list. The request has no parameters, so the line is ended directly.
void Ribgen_TrimCurve(Engine* e, RtInt nloops, const RtInt ncurves[], const RtInt order[],
                      const RtFloat knot[], const RtFloat min[], const RtFloat max[],
                      const RtInt n[], const RtFloat u[], const RtFloat v[], const RtFloat w[]) {
    FILE* out = start(e, RIB_TRIMCURVE);
    if (out == nullptr)
        return;
    const uint32_t loops = ncurves != nullptr ? nonneg(nloops) : 0;
    // The arrays are flat lists over all loops: ncurves gives the number of curves, and the
    // curves' n gives the number of points.
    const uint32_t curves = sum(ncurves, static_cast<RtInt>(loops));
    const uint32_t points = sum(n, static_cast<RtInt>(curves));
    // Each curve has n + order knots. Two curves with n {3, 4} and order {3, 2} have 7 points and
    // 7 + 5 = 12 knots.
    const uint32_t knots = points + sum(order, static_cast<RtInt>(curves));
    int_array(out, ncurves, loops);
    int_array(out, order, curves);
    float_array(out, knot, knots);
    float_array(out, min, curves);
    float_array(out, max, curves);
    int_array(out, n, curves);
    float_array(out, u, points);
    float_array(out, v, points);
    float_array(out, w, points);
    fputc('\n', out);
}

void Ribgen_SubdivisionMesh(Engine* e, RtToken scheme, RtInt nfaces, const RtInt nvertices[],
                            const RtInt vertices[], RtInt ntags, const RtToken tags[],
                            const RtInt nargs[], const RtInt intargs[], const RtFloat floatargs[],
                            RtInt n, const RtToken tokens[], const RtPointer values[]) {
    FILE* out = start(e, RIB_SUBDIVISIONMESH);
    if (out == nullptr)
        return;
    string_arg(out, scheme);
    const uint32_t faces = nvertices != nullptr ? nonneg(nfaces) : 0;
    // The face sizes add up to the length of vertices, which lists the corners of all faces one
    // after the other.
    const uint32_t corners = sum(nvertices, static_cast<RtInt>(faces));
    int_array(out, nvertices, faces);
    int_array(out, vertices, corners);
    const uint32_t ntag = tags != nullptr ? nonneg(ntags) : 0;
    string_array(out, tags, ntag);
    // nargs holds a pair for each tag: the number of its integer arguments, then the number of its
    // float arguments.
    int_array(out, nargs, 2 * ntag);
    uint32_t nint = 0, nfloat = 0;
    // Totals both kinds over all tags to get the lengths of intargs and floatargs. Two tags with
    // nargs {0, 1, 2, 0} need 2 integers and 1 float.
    for (uint32_t i = 0; nargs != nullptr && i < ntag; ++i) {
        nint += nonneg(nargs[2 * i]);
        nfloat += nonneg(nargs[2 * i + 1]);
    }
    int_array(out, intargs, nint);
    float_array(out, floatargs, nfloat);
    // No vertex count is passed in, so it is taken from the largest index. It sizes the varying
    // and vertex parameters, while facevarying ones follow the corners.
    const uint32_t points = index_span(vertices, corners);
    params_end(e, out, n, tokens, values, {faces, points, points, corners});
}

void Ribgen_Points(Engine* e, RtInt npoints, RtInt n, const RtToken tokens[],
                   const RtPointer values[]) {
    FILE* out = start(e, RIB_POINTS);
    if (out == nullptr)
        return;
    const uint32_t points = nonneg(npoints);
    // All the points form one primitive, so a uniform parameter has a single element and the other
    // classes have one for each point.
    params_end(e, out, n, tokens, values, {1, points, points, points});
}

void Ribgen_Blobby(Engine* e, RtInt nleaf, RtInt ncode, const RtInt code[], RtInt nflt,
                   const RtFloat flt[], RtInt nstr, const RtToken str[], RtInt n,
                   const RtToken tokens[], const RtPointer values[]) {
    FILE* out = start(e, RIB_BLOBBY);
    if (out == nullptr)
        return;
    int_arg(out, nleaf);
    // The code, float and string arrays have their own lengths, and each is written in brackets
    // even when empty, so that the arguments keep their places.
    int_array(out, code, nonneg(ncode));
    float_array(out, flt, nonneg(nflt));
    string_array(out, str, nonneg(nstr));
    // Parameters other than uniform ones hold one element for each leaf, not for each code entry.
    const uint32_t leaves = nonneg(nleaf);
    params_end(e, out, n, tokens, values, {1, leaves, leaves, leaves});
}

void Ribgen_Procedural(Engine* e, RtPointer data, const RtFloat bound[6],
                       RtProcSubdivFunc subdivide) {
    // The name stays null for a subdivide function other than the three compared below, as a
    // client's own function cannot be expressed in RIB.
    const char* name = nullptr;
    uint32_t strings = 0;
    if (subdivide == RiProcDelayedReadArchive) {
        name = "DelayedReadArchive";
        // How many strings data holds for this kind of procedural: a file name here, and two
        // strings for each of the other kinds.
        strings = 1;
    } else if (subdivide == RiProcRunProgram) {
        name = "RunProgram";
        strings = 2;
    } else if (subdivide == RiProcDynamicLoad) {
        name = "DynamicLoad";
        strings = 2;
    }
    // Tested before start() is called, because start() writes the keyword and would leave a
    // request without arguments in the RIB.
    if (name == nullptr)
        return;
    FILE* out = start(e, RIB_PROCEDURAL);
    if (out == nullptr)
        return;
    string_arg(out, name);
    // For these three functions data is an array of string pointers with at least that many
    // entries. A null data gives empty brackets.
    string_array(out, static_cast<const RtToken*>(data), strings);
    float_array(out, bound, 6);
    fputc('\n', out);
}

void Ribgen_Geometry(Engine* e, RtToken type, RtInt n, const RtToken tokens[],
                     const RtPointer values[]) {
    other_named(e, RIB_GEOMETRY, type, n, tokens, values);
}

void Ribgen_MakeTexture(Engine* e, RibRequest request, RtString picture, RtString texture,
                        RtToken swrap, RtToken twrap, RtFilterFunc filter, RtFloat swidth,
                        RtFloat twidth, RtInt n, const RtToken tokens[], const RtPointer values[]) {
    // The caller chooses the keyword, so requests with this same argument list can share the
    // writer.
    FILE* out = start(e, request);
    if (out == nullptr)
        return;
    // The order in this array is the order in the RIB; the filter's name comes after the wrap
    // modes and before the widths.
    const char* const words[5] = {picture, texture, swrap, twrap, Ribgen_filter_name(filter)};
    for (const char* s : words)
        string_arg(out, s);
    const float f[2] = {swidth, twidth};
    numbers(out, f, 2);
    params_end(e, out, n, tokens, values, kOneOfEach);
}

void Ribgen_MakeLatLongEnvironment(Engine* e, RtString picture, RtString texture,
                                   RtFilterFunc filter, RtFloat swidth, RtFloat twidth, RtInt n,
                                   const RtToken tokens[], const RtPointer values[]) {
    FILE* out = start(e, RIB_MAKELATLONGENVIRONMENT);
    if (out == nullptr)
        return;
    const char* const words[3] = {picture, texture, Ribgen_filter_name(filter)};
    for (const char* s : words)
        string_arg(out, s);
    const float f[2] = {swidth, twidth};
    numbers(out, f, 2);
    params_end(e, out, n, tokens, values, kOneOfEach);
}

void Ribgen_MakeCubeFaceEnvironment(Engine* e, const RtString faces[6], RtString texture,
                                    RtFloat fov, RtFilterFunc filter, RtFloat swidth,
                                    RtFloat twidth, RtInt n, const RtToken tokens[],
                                    const RtPointer values[]) {
    FILE* out = start(e, RIB_MAKECUBEFACEENVIRONMENT);
    if (out == nullptr)
        return;
    // The six faces are written as separate strings without brackets. faces itself must not be
    // null, though a null entry comes out as an empty string.
    for (int i = 0; i < 6; ++i)
        string_arg(out, faces[i]);
    string_arg(out, texture);
    // The field of view stands between the texture name and the filter, so the arguments cannot be
    // written in one loop as in Ribgen_MakeTexture.
    numbers(out, &fov, 1);
    string_arg(out, Ribgen_filter_name(filter));
    const float f[2] = {swidth, twidth};
    numbers(out, f, 2);
    params_end(e, out, n, tokens, values, kOneOfEach);
}

void Ribgen_MakeShadow(Engine* e, RtString picture, RtString texture, RtInt n,
                       const RtToken tokens[], const RtPointer values[]) {
    FILE* out = start(e, RIB_MAKESHADOW);
    if (out == nullptr)
        return;
    string_arg(out, picture);
    string_arg(out, texture);
    // Shadow maps take no filter or widths, so the parameters follow the two file names directly.
    params_end(e, out, n, tokens, values, kOneOfEach);
}

// Writes the text as it is, without quotes or escapes. The type token sets the prefix: # for a
// comment, ## for a structure line and none for any other type, whose text then stands in the RIB
// as if it were part of it.
void Ribgen_ArchiveRecord(Engine* e, RtToken type, const char* text) {
    if (e->rib_out == nullptr)
        return;
    if (type == RI_COMMENT)
        fputc('#', e->rib_out);
    else if (type == RI_STRUCTURE)
        fputs("##", e->rib_out);
    fputs(text != nullptr ? text : "", e->rib_out);
    // A line end is always added, so the next request starts on a fresh line and is not taken into
    // a comment. A null text leaves just the prefix.
    fputc('\n', e->rib_out);
}

void Ribgen_ReadArchive(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                        const RtPointer values[]) {
    other_named(e, RIB_READARCHIVE, name, n, tokens, values);
}
