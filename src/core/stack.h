// Stack of fixed-size records in which a push starts from a copy of the record
// below. Popped nodes and their records are never released or reused by the
// stack (only `below` of a popped node may be taken by its keeper), so records
// that other structures point to stay valid. Nodes and records are tracked.
#pragma once

#include <cstdint>

struct Stack {
    uint32_t size; // byte size of record
    void* record;  // owned by the node
    Stack* below;  // null for the bottom node
};

// `current` is the address of the holder's current-record pointer. When the
// heap cannot supply the node, returns `top` and leaves `current` unchanged.
Stack* Stack_push(Stack* top, void** current, uint32_t size);
Stack* Stack_pop(Stack* top, void** current);
Stack* Stack_free(Stack* top);
