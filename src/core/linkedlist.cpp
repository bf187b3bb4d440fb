// Doubly linked list whose nodes own a copy of their data.
#include "core/linkedlist.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/alloc_fail.h"

// Builds and edits chains of nodes without a header record. Adding is an append of zero-filled
// nodes followed by a put that copies the source into the first one, and inserting splices in a
// chain made the same way. Callers hold the last node, so they must store the node that an append
// or add returns, but only if it is not null.
static_assert(offsetof(LinkedList, size) == 0);
static_assert(offsetof(LinkedList, size) < offsetof(LinkedList, data));
static_assert(offsetof(LinkedList, data) < offsetof(LinkedList, next));
static_assert(offsetof(LinkedList, next) < offsetof(LinkedList, prev));

void* LinkedList_get(LinkedList* node) {
    return node->data;
}

LinkedList* LinkedList_find_first(LinkedList* node) {
    if (node == nullptr)
        return nullptr;
    while (node->prev != nullptr)
        node = node->prev;
    return node;
}

LinkedList* LinkedList_find_last(LinkedList* node) {
    if (node == nullptr)
        return nullptr;
    while (node->next != nullptr)
        node = node->next;
    return node;
}

LinkedList* LinkedList_append(LinkedList* handle, uint32_t n, uint32_t size) {
    // no nodes asked for: nothing is made and there is no first new node
    if (n == 0)
        return nullptr;
    if (jmalloc_hook_fails())
        return nullptr;
    char* block = nullptr;
    if (size != 0) {
        // zero-filled so that a node added without a source holds defined bytes
        block = static_cast<char*>(std::calloc(n, size));
        if (block == nullptr)
            return nullptr;
    }
    auto* nodes = static_cast<LinkedList*>(std::calloc(n, sizeof(LinkedList)));
    // no node without its data: the list is left as it was
    if (nodes == nullptr) {
        std::free(block);
        return nullptr;
    }
    // The handle must be the last node, since its next link is overwritten.
    if (handle != nullptr) {
        handle->next = &nodes[0];
        nodes[0].prev = handle;
    }
    for (uint32_t i = 0; i < n; ++i) {
        nodes[i].size = size;
        // Each node gets its slice of the block: with size 12, node 2 starts at byte 24.
        nodes[i].data = block != nullptr ? block + static_cast<size_t>(i) * size : nullptr;
        if (i + 1 < n) {
            nodes[i].next = &nodes[i + 1];
            nodes[i + 1].prev = &nodes[i];
        }
    }
    nodes[n - 1].next = nullptr;
    return &nodes[0];
}

// Data that does not fit is not copied, and the node comes back unchanged.
LinkedList* LinkedList_put(LinkedList* node, const void* src, uint32_t size) {
    if (node == nullptr || size > node->size)
        return node;
    if (src != nullptr && size != 0)
        std::memcpy(node->data, src, size);
    // The size also limits later puts: a 16-byte node given 4 bytes then refuses 8.
    node->size = size;
    return node;
}

LinkedList* LinkedList_add(LinkedList* handle, uint32_t n, const void* src, uint32_t size) {
    LinkedList* first = LinkedList_append(handle, n, size);
    return LinkedList_put(first, src, size);
}

LinkedList* LinkedList_ins(LinkedList* node, uint32_t n, const void* src, uint32_t size) {
    if (node == nullptr)
        return nullptr;
    // Built as a separate chain, so a failure leaves the list untouched.
    LinkedList* first = LinkedList_add(nullptr, n, src, size);
    if (first == nullptr)
        return nullptr;
    LinkedList* last = LinkedList_find_last(first);
    first->prev = node->prev;
    if (node->prev != nullptr)
        node->prev->next = first;
    // The new nodes go before node, so the list's last node, its handle, stays the same.
    last->next = node;
    node->prev = last;
    return first;
}

// Returns the following node, or the one before when the last is deleted, which is then the new
// handle.
LinkedList* LinkedList_del(LinkedList* node) {
    if (node == nullptr)
        return nullptr;
    LinkedList* next = node->next;
    LinkedList* prev = node->prev;
    if (prev != nullptr)
        prev->next = next;
    if (next != nullptr)
        next->prev = prev;
    std::free(node->data);
    std::free(node);
    if (next != nullptr)
        return next;
    return prev;
}

LinkedList* LinkedList_free(LinkedList* node) {
    // Starting from the first node, each deletion returns the next one, and the last returns null
    // and ends the loop.
    node = LinkedList_find_first(node);
    while (node != nullptr)
        node = LinkedList_del(node);
    return nullptr;
}
