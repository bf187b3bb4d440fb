// Variables and variable lists: declaration, lookup, values and release.
#include "core/var.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    if (copy != nullptr)
        std::memcpy(copy, name, len);
    return copy;
}

// The name index of one list, for the engine's declarations, which grow with
// the input: an open-addressing table of its variables by case-folded name.
// Entries of one name lie on one probe sequence in the list's order, so a
// lookup gives what the two walks of VarListFindByName give. Plain heap
// allocation: the allocation report counts records, not this working table.
namespace {
struct NameSlot {
    uint32_t hash; // spares most name comparisons
    Var* var;      // null: free
};
struct NameIndex {
    const VarList* list = nullptr;
    NameSlot* slots = nullptr;
    uint32_t capacity = 0; // a power of two, or 0
    uint32_t used = 0;
    bool valid = false; // false: rebuilt from the list when next needed
};
NameIndex name_index;

uint32_t fold_hash(const char* s) {
    uint32_t h = 2166136261u;
    for (; *s != '\0'; ++s) {
        const auto c = static_cast<unsigned char>(*s);
        h = (h ^ static_cast<uint32_t>(c >= 'A' && c <= 'Z' ? c + 32 : c)) * 16777619u;
    }
    return h;
}

void index_release() {
    std::free(name_index.slots);
    name_index.slots = nullptr;
    name_index.capacity = 0;
    name_index.used = 0;
    name_index.valid = false;
}

bool index_place(Var* v) {
    if (v->name == nullptr)
        return false;
    const uint32_t hash = fold_hash(v->name);
    uint32_t at = hash & (name_index.capacity - 1);
    while (name_index.slots[at].var != nullptr)
        at = (at + 1) & (name_index.capacity - 1);
    name_index.slots[at] = {hash, v};
    ++name_index.used;
    return true;
}

// Rebuilds the table for `count` more entries; false (and no index) when the
// heap cannot hold it or a variable has no name, so lookups walk the list.
bool index_rebuild(uint32_t more) {
    uint32_t n = 0;
    for (LinkedList* node = LinkedList_find_first(*name_index.list); node != nullptr;
         node = node->next)
        ++n;
    uint32_t capacity = 64;
    while (capacity < 2u * (n + more) && capacity < 0x80000000u)
        capacity *= 2;
    index_release();
    name_index.slots = static_cast<NameSlot*>(std::calloc(capacity, sizeof(NameSlot)));
    if (name_index.slots == nullptr)
        return false;
    name_index.capacity = capacity;
    for (LinkedList* node = LinkedList_find_first(*name_index.list); node != nullptr;
         node = node->next) {
        if (!index_place(node_var(node))) {
            index_release();
            return false;
        }
    }
    name_index.valid = true;
    return true;
}

bool index_ready(const VarList* list) {
    if (list != name_index.list || name_index.list == nullptr)
        return false;
    return name_index.valid || index_rebuild(0);
}

// A variable just added to the indexed list.
void index_add(const VarList* list, Var* v) {
    if (list != name_index.list || !name_index.valid)
        return;
    if (2u * (name_index.used + 1) > name_index.capacity) {
        name_index.valid = false; // the rebuild takes the new variable from the list
        index_rebuild(1);
        return;
    }
    if (!index_place(v))
        index_release();
}

Var* index_find(const char* name) {
    Var* first_match = nullptr;
    const uint32_t hash = fold_hash(name);
    uint32_t at = hash & (name_index.capacity - 1);
    for (NameSlot slot = name_index.slots[at]; slot.var != nullptr; slot = name_index.slots[at]) {
        if (slot.hash == hash) {
            if (slot.var->name == name)
                return slot.var;
            if (first_match == nullptr && strcasecmp(slot.var->name, name) == 0)
                first_match = slot.var;
        }
        at = (at + 1) & (name_index.capacity - 1);
    }
    return first_match;
}
} // namespace

void (*VarListDeclare_kept_name)(char* name) = nullptr;

void VarListIndex(VarList* list) {
    index_release();
    name_index.list = list;
}

void VarListInit(VarList* list) {
    *list = nullptr;
}

Var* VarListDeclare(VarList* list, const char* name, const char* vclass, const char* type,
                    bool* no_memory) {
    if (no_memory != nullptr)
        *no_memory = false;
    if (VarListFindByName(list, name) != nullptr) {
        Error_report(ERROR_CONSISTENCY, ERROR_ERROR, "Variable \"%s\" is already declared!", name);
        return nullptr;
    }
    Var var{};
    var.name = var_name_copy(name);
    if (var.name == nullptr) {
        if (no_memory != nullptr)
            *no_memory = true;
        return nullptr;
    }

    // on failure the name copy stays allocated; nothing is undone
    int ci = table_find(VAR_CLASSES, vclass);
    if (ci < 0) {
        if (VarListDeclare_kept_name != nullptr)
            VarListDeclare_kept_name(var.name);
        Error_report(ERROR_SYNTAX, ERROR_ERROR, "Unknown class \"%s\" for variable!", vclass);
        return nullptr;
    }
    int ti = table_find(VAR_TYPES, type);
    if (ti < 0) {
        if (VarListDeclare_kept_name != nullptr)
            VarListDeclare_kept_name(var.name);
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

    LinkedList* node = LinkedList_add(*list, 1, &var, sizeof(Var));
    if (node == nullptr) {
        jfree(var.name);
        if (no_memory != nullptr)
            *no_memory = true;
        return nullptr;
    }
    *list = node;
    index_add(list, node_var(node));
    return node_var(node);
}

Var* VarListFindByName(VarList* list, const char* name) {
    if (name != nullptr && index_ready(list))
        return index_find(name);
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
    LinkedList* node = LinkedList_add(*list, 1, var, sizeof(Var));
    if (node == nullptr)
        return nullptr;
    *list = node;
    index_add(list, node_var(node));
    return node_var(node);
}

void* VarAlloc(Var* var, uint32_t n) {
    // no variable (its declaration found no memory) has no store either
    if (var == nullptr || n == 0)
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
        if (list == name_index.list)
            index_release();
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
    if (list == name_index.list)
        index_release();
}
