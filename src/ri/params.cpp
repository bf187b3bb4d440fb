// Parameter lists of the Ri calls.
#include "ri/params.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/error.h"
#include "core/var.h"
#include "ri/engine.h"

void ParamList_gather(ParamList* pl, va_list ap) {
    // The list is walked twice, first to count and then to store. Reading uses up a va_list, so
    // the count runs on a copy and `ap` is still at the first pair for the second walk.
    va_list count_ap;
    va_copy(count_ap, ap);
    RtInt n = 0;
    for (RtToken t = va_arg(count_ap, RtToken); t != RI_NULL; t = va_arg(count_ap, RtToken)) {
        (void)va_arg(count_ap, RtPointer);
        ++n;
    }
    va_end(count_ap);

    pl->n = n;
    pl->complete = true;
    pl->tokens = pl->token_store;
    pl->values = pl->value_store;
    // Sixteen pairs still fit the built-in arrays; the seventeenth sends both arrays to the heap.
    if (n > 16) {
        pl->tokens = static_cast<RtToken*>(malloc(sizeof(RtToken) * static_cast<size_t>(n)));
        pl->values = static_cast<RtPointer*>(malloc(sizeof(RtPointer) * static_cast<size_t>(n)));
        if (pl->tokens == nullptr || pl->values == nullptr) {
            // One of the two blocks may have been obtained, and the release frees it. It also sets
            // n to 0 and points back to the built-in arrays, so releasing the list again does no
            // harm.
            ParamList_release(pl);
            pl->complete = false;
            return;
        }
    }
    for (RtInt i = 0; i < n; ++i) {
        pl->tokens[i] = va_arg(ap, RtToken);
        pl->values[i] = va_arg(ap, RtPointer);
    }
}

// Tells heap arrays from built-in ones by address. For the same reason a ParamList must not be
// copied by value: the copy's pointers would still lead into the original's arrays.
void ParamList_release(ParamList* pl) {
    if (pl->tokens != pl->token_store && pl->tokens != nullptr)
        free(static_cast<void*>(pl->tokens));
    if (pl->values != pl->value_store && pl->values != nullptr)
        free(static_cast<void*>(pl->values));
    pl->tokens = pl->token_store;
    pl->values = pl->value_store;
    pl->n = 0;
}

bool ParamList_ok(const ParamList* pl, const char* call) {
    if (!pl->complete)
        Ri_no_memory(call);
    return pl->complete;
}

RtInt Params_count(RtInt n, const RtToken tokens[]) {
    if (n <= 0 || tokens == nullptr)
        return 0;
    RtInt i = 0;
    // For n = 5 and tokens {a, b, null, ...} the result is 2; nothing after the null token is
    // read.
    while (i < n && tokens[i] != RI_NULL)
        ++i;
    return i;
}

bool Params_copy(Object* obj, RtInt n, RtToken tokens[], RtPointer values[], uint32_t count,
                 const char* call, bool* no_memory) {
    if (no_memory != nullptr)
        *no_memory = false;
    n = Params_count(n, tokens);
    for (RtInt i = 0; i < n; ++i) {
        Var* decl = VarListFindByName(&engine.declared, tokens[i]);
        if (decl == nullptr) {
            Error_report(ERROR_BADTOKEN, ERROR_ERROR, "%s(): Variable \"%s\" not found!\n", call,
                         tokens[i]);
            return false;
        }
        Var* v = VarListAdd(&obj->vars, decl);
        // A null from VarSet is a failure only when there were values to hold; with a count of 0
        // it is accepted.
        if (v == nullptr ||
            (VarSet(v, values != nullptr ? values[i] : nullptr, count) == nullptr && count > 0)) {
            if (no_memory != nullptr)
                *no_memory = true;
            else
                Ri_no_memory(call);
            return false;
        }
    }
    return true;
}

void Ri_no_memory(const char* call) {
    Error_report(ERROR_NOMEM, ERROR_ERROR, "%s(): Not enough memory!\n", call);
}

bool Ri_have_array(const void* p, const char* call) {
    if (p == nullptr)
        Error_report(ERROR_MISSINGDATA, ERROR_ERROR, "%s(): Null array!\n", call);
    return p != nullptr;
}

bool Ri_have_state() {
    if (Engine_context_get(&engine, CONTEXT_SLOT_LEVEL) == CONTEXT_NONE) {
        Error_report(ERROR_NOTSTARTED, ERROR_ERROR, "RiBegin() not declared previously!\n");
        return false;
    }
    return true;
}

bool Ri_in_job() {
    return Engine_context_get(&engine, CONTEXT_SLOT_LEVEL) != CONTEXT_NONE;
}

namespace {
// Names of the calls said in this job; there are fewer than this many.
constexpr int kMaxUnsupported = 128;
// Holds the pointers passed in, not copies, so callers should pass string literals.
const char* said[kMaxUnsupported];
int said_count = 0;
} // namespace

void Ri_unsupported_begin_job() {
    // Resetting the count is enough: entries beyond it are not read and get overwritten.
    said_count = 0;
}

bool Ri_unsupported(const char* call) {
    if (!Ri_have_state())
        return false;
    for (int i = 0; i < said_count; ++i)
        if (strcmp(said[i], call) == 0)
            return true;
    // With the table full, the name is not recorded and its message would come at each call.
    if (said_count < kMaxUnsupported)
        said[said_count++] = call;
    Error_report(ERROR_UNIMPLEMENT, ERROR_WARNING, "%s(): not supported\n", call);
    return true;
}
