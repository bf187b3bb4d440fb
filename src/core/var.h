// Variables (named, typed value arrays) and variable lists, in the sense of
// the RenderMan Interface's declared parameters.
#pragma once

#include <cstdint>

#include "core/linkedlist.h"

struct Var {
    int32_t etype;      // from VAR_ETYPES
    int32_t eclass;     // from VAR_ECLASSES
    char* name;         // own copy made by VarListDeclare; shared by VarListAdd copies
    const char* type;   // canonical string of VAR_TYPES
    const char* class_; // canonical string of VAR_CLASSES
    void* data;         // count * elem_size bytes, tracked; null when empty
    uint32_t elem_size;
    uint32_t count;
};

// A list of Var records, held by its last node.
using VarList = LinkedList*;

// Type codes (VAR_ETYPES) and class codes (VAR_ECLASSES).
enum : int32_t {
    VAR_TYPE_FLOAT = 0,
    VAR_TYPE_POINT = 1,
    VAR_TYPE_COLOR = 2,
    VAR_TYPE_STRING = 3,
    VAR_TYPE_INTEGER = 4,
    VAR_TYPE_VECTOR = 5,
    VAR_TYPE_NORMAL = 6,
    VAR_TYPE_MATRIX = 7,
    VAR_TYPE_HPOINT = 8,
};
enum : int32_t {
    VAR_CLASS_VERTEX = 0,
    VAR_CLASS_UNIFORM = 1,
    VAR_CLASS_VARYING = 2,
    VAR_CLASS_CONSTANT = 3,
};

// Null-terminated tables with their parallel arrays.
extern const char* const VAR_CLASSES[5];
extern const int32_t VAR_ECLASSES[5];
extern const char* const VAR_TYPES[10];
extern const uint32_t VAR_SIZES[10];
extern const int32_t VAR_ETYPES[10];

void VarListInit(VarList* list);
// Gives `list` (one list at a time: the engine's declarations) a name index,
// so that a lookup, and so a declaration, costs the same however long the
// list grows. The results are those of the plain walks.
void VarListIndex(VarList* list);
// Null on a name already declared, an unknown class or type, or when the heap
// cannot hold the declaration; only the last sets *no_memory (when given),
// with the list as it was.
Var* VarListDeclare(VarList* list, const char* name, const char* vclass, const char* type,
                    bool* no_memory = nullptr);
// Called, when set, with the name copy that a declaration refused for its
// class or type leaves allocated, so that a harness may release it later.
extern void (*VarListDeclare_kept_name)(char* name);
Var* VarListFindByName(VarList* list, const char* name);
void* VarGetByName(VarList* list, const char* name);
Var* VarListAdd(VarList* list, const Var* var);
void* VarAlloc(Var* var, uint32_t n);
void* VarSet(Var* var, const void* src, uint32_t n);
void* VarGet(Var* var);
LinkedList* VarListDel(VarList* list, Var* var);
LinkedList* VarListDelByName(VarList* list, const char* name);
void VarListPrint(VarList* list);
void VarListFree(VarList* list);
