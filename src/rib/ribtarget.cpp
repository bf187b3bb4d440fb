// RIB reader targets: the Ri calls, and the checker that makes none.
#include "rib/ribtarget.h"

#include <string.h>
#include <strings.h>

#include "core/var.h"
#include "ri/engine.h"

RtLightHandle RibTarget::LightSource(const char*, RtInt, RtToken[], RtPointer[]) {
    // a stand-in handle: the checker keeps light numbers as the Ri calls would
    static int checked_light;
    return &checked_light;
}

namespace {
int index_in(const char* const* table, const char* word, size_t len) {
    for (int i = 0; table[i] != nullptr; ++i)
        if (strlen(table[i]) == len && strncasecmp(table[i], word, len) == 0)
            return i;
    return -1;
}
} // namespace

void RibRiTarget::Declare(const char* name, const char* declaration) {
    Var* v = VarListFindByName(&engine.declared, name);
    if (v == nullptr) {
        RiDeclare(name, declaration);
        return;
    }
    // "class type", as the reader writes it; the objects made before keep
    // their copies of the old declaration
    const char* space = strchr(declaration, ' ');
    if (space == nullptr)
        return;
    const int ci = index_in(VAR_CLASSES, declaration, static_cast<size_t>(space - declaration));
    const int ti = index_in(VAR_TYPES, space + 1, strlen(space + 1));
    if (ci < 0 || ti < 0)
        return;
    v->etype = VAR_ETYPES[ti];
    v->eclass = VAR_ECLASSES[ci];
    v->type = VAR_TYPES[ti];
    v->class_ = VAR_CLASSES[ci];
    v->elem_size = VAR_SIZES[ti];
}

namespace {

RibRiTarget ri_target;
RibTarget checker_target;

} // namespace

RibTarget* RibTarget_ri() {
    return &ri_target;
}

RibTarget* RibTarget_checker() {
    return &checker_target;
}
