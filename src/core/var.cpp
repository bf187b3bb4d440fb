// Variables and variable lists: declaration, lookup, values and release.
#include "core/var.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/error.h"
#include "core/jmalloc.h"

static_assert(offsetof(Var, etype) == 0);
static_assert(offsetof(Var, etype) < offsetof(Var, eclass));
static_assert(offsetof(Var, eclass) < offsetof(Var, name));
static_assert(offsetof(Var, name) < offsetof(Var, type));
static_assert(offsetof(Var, type) < offsetof(Var, class_));
static_assert(offsetof(Var, class_) < offsetof(Var, data));
static_assert(offsetof(Var, data) < offsetof(Var, elem_size));
static_assert(offsetof(Var, elem_size) < offsetof(Var, count));

const char* const VAR_CLASSES[5] = {"vertex", "uniform", "varying", "constant", nullptr};
const int32_t VAR_ECLASSES[5] = {VAR_CLASS_VERTEX, VAR_CLASS_UNIFORM, VAR_CLASS_VARYING,
                                 VAR_CLASS_CONSTANT, 0};
const char* const VAR_TYPES[10] = {"float",  "point",  "color",  "string", "integer",
                                   "vector", "normal", "matrix", "hpoint", nullptr};
const uint32_t VAR_SIZES[10] = {4, 12, 12, 1, 4, 12, 12, 64, 12, 0};
const int32_t VAR_ETYPES[10] = {
    VAR_TYPE_FLOAT,  VAR_TYPE_POINT,  VAR_TYPE_COLOR,  VAR_TYPE_STRING, VAR_TYPE_INTEGER,
    VAR_TYPE_VECTOR, VAR_TYPE_NORMAL, VAR_TYPE_MATRIX, VAR_TYPE_HPOINT, 0};

static Var* node_var(LinkedList* node) {
    return static_cast<Var*>(LinkedList_get(node));
}

// Position of `s` in a null-terminated table, compared ignoring case; -1 if absent.
static int table_find(const char* const* table, const char* s) {
    if (s == nullptr)
        return -1;
    for (int i = 0; table[i] != nullptr; ++i)
        if (strcasecmp(table[i], s) == 0)
            return i;
    return -1;
}

// Declaration names are never released (copies made by VarListAdd share
// them); kept out of line so that leak checkers can tell these blocks apart.
[[gnu::noinline]] static char* var_name_copy(const char* name) {
    size_t len = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(jmalloc(len));
    std::memcpy(copy, name, len);
    return copy;
}

void VarListInit(VarList* list) {
    *list = nullptr;
}

Var* VarListDeclare(VarList* list, const char* name, const char* vclass, const char* type) {
    if (VarListFindByName(list, name) != nullptr) {
        Error_report(ERROR_CONSISTENCY, ERROR_ERROR, "Variable \"%s\" is already declared!", name);
        return nullptr;
    }
    Var var{};
    var.name = var_name_copy(name);

    // on failure the name copy stays allocated; nothing is undone
    int ci = table_find(VAR_CLASSES, vclass);
    if (ci < 0) {
        Error_report(ERROR_SYNTAX, ERROR_ERROR, "Unknown class \"%s\" for variable!", vclass);
        return nullptr;
    }
    int ti = table_find(VAR_TYPES, type);
    if (ti < 0) {
        Error_report(ERROR_SYNTAX, ERROR_ERROR, "Unknown type \"%s\" for variable!", type);
        return nullptr;
    }
    var.etype = VAR_ETYPES[ti];
    var.eclass = VAR_ECLASSES[ci];
    var.type = VAR_TYPES[ti];
    var.class_ = VAR_CLASSES[ci];
    var.elem_size = VAR_SIZES[ti];
    var.data = nullptr;
    var.count = 0;

    *list = LinkedList_add(*list, 1, &var, sizeof(Var));
    return node_var(*list);
}

Var* VarListFindByName(VarList* list, const char* name) {
    LinkedList* first = LinkedList_find_first(*list);
    for (LinkedList* n = first; n != nullptr; n = n->next)
        if (node_var(n)->name == name)
            return node_var(n);
    if (name == nullptr)
        return nullptr;
    for (LinkedList* n = first; n != nullptr; n = n->next) {
        const char* vname = node_var(n)->name;
        if (vname != nullptr && strcasecmp(vname, name) == 0)
            return node_var(n);
    }
    return nullptr;
}

void* VarGetByName(VarList* list, const char* name) {
    return VarGet(VarListFindByName(list, name));
}

Var* VarListAdd(VarList* list, const Var* var) {
    if (var->data != nullptr)
        Error_report(ERROR_BUG, ERROR_ERROR, "VarListAdd(): Variable \"%s\" is not empty!\n",
                     var->name);
    *list = LinkedList_add(*list, 1, var, sizeof(Var));
    return node_var(*list);
}

void* VarAlloc(Var* var, uint32_t n) {
    if (n == 0)
        return nullptr;
    if (n == var->count)
        return var->data;
    if (var->data != nullptr)
        jfree(var->data);
    var->data = nullptr;
    var->count = 0;
    // a byte count beyond the address space (the board's is 32 bits) cannot be had either
    if (var->elem_size != 0 && n > SIZE_MAX / var->elem_size)
        return nullptr;
    var->data = jmalloc(static_cast<size_t>(n) * var->elem_size);
    // no values without a store: the count never promises more than data holds
    if (var->data != nullptr)
        var->count = n;
    return var->data;
}

void* VarSet(Var* var, const void* src, uint32_t n) {
    void* data = VarAlloc(var, n);
    if (data == nullptr)
        return nullptr;
    size_t bytes = static_cast<size_t>(n) * var->elem_size;
    if (src != nullptr)
        std::memmove(data, src, bytes);
    else
        std::memset(data, 0, bytes);
    return data;
}

void* VarGet(Var* var) {
    return var != nullptr ? var->data : nullptr;
}

LinkedList* VarListDel(VarList* list, Var* var) {
    for (LinkedList* n = LinkedList_find_first(*list); n != nullptr; n = n->next) {
        Var* held = node_var(n);
        if (held->name != var->name)
            continue;
        // the list's own record may be a different one with values of its own;
        // release them too unless they are the very array released below
        if (held != var && held->data != nullptr && held->data != var->data)
            jfree(held->data);
        if (var->data != nullptr) {
            jfree(var->data);
            var->data = nullptr;
        }
        return LinkedList_del(n);
    }
    return nullptr;
}

LinkedList* VarListDelByName(VarList* list, const char* name) {
    Var* var = VarListFindByName(list, name);
    if (var == nullptr)
        return nullptr;
    return VarListDel(list, var);
}

void VarListPrint(VarList* list) {
    for (LinkedList* n = LinkedList_find_first(*list); n != nullptr; n = n->next) {
        const Var* v = node_var(n);
        std::printf("\nVariable \"%s\":\n", v->name);
        std::printf("\tClass: \"%s\"\n", v->class_);
        std::printf("\tType: \"%s\"\n", v->type);
        std::printf("\tValue size: %d\n", static_cast<int>(v->elem_size));
        std::printf("\tNum. values: %d\n", static_cast<int>(v->count));
    }
}

void VarListFree(VarList* list) {
    for (LinkedList* n = LinkedList_find_first(*list); n != nullptr; n = n->next) {
        Var* v = node_var(n);
        if (v->data != nullptr) {
            jfree(v->data);
            v->data = nullptr;
        }
    }
    *list = LinkedList_free(*list);
}
