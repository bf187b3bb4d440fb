// Stack of fixed-size records; a push starts from a copy of the record below.
#include "core/stack.h"

#include <cstddef>
#include <cstring>

#include "core/jmalloc.h"

static_assert(offsetof(Stack, size) == 0);
static_assert(offsetof(Stack, size) < offsetof(Stack, record));
static_assert(offsetof(Stack, record) < offsetof(Stack, below));

Stack* Stack_push(Stack* top, void** current, uint32_t size) {
    auto* node = static_cast<Stack*>(jmalloc(sizeof(Stack)));
    void* record = node != nullptr ? jmalloc(size) : nullptr;
    // without memory nothing is pushed: the holder keeps its current record
    if (record == nullptr) {
        if (node != nullptr)
            jfree(node);
        return top;
    }
    node->below = top;
    if (size != 0) {
        if (top != nullptr && top->size == size)
            std::memcpy(record, top->record, size);
        else
            // a record of another size below is not a template: start from zeros
            // rather than from whatever the allocator left there
            std::memset(record, 0, size);
    }
    node->size = size;
    node->record = record;
    *current = record;
    return node;
}

Stack* Stack_pop(Stack* top, void** current) {
    if (top == nullptr)
        return nullptr;
    Stack* below = top->below;
    if (below != nullptr)
        *current = below->record;
    return below;
}

Stack* Stack_free(Stack* top) {
    while (top != nullptr) {
        Stack* below = top->below;
        if (top->record != nullptr)
            jfree(top->record);
        jfree(top);
        top = below;
    }
    return nullptr;
}
