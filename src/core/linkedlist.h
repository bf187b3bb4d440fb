// Doubly linked list whose nodes own a copy of their data. A list has no
// header record: it is held by its last node (the handle); an empty list is a
// null handle. Nodes and data use plain heap allocation.
//
// LinkedList_append with n > 1 makes the n nodes in one block and their data in
// another; nothing can release such nodes one by one, so every caller in the
// system passes n = 1.
#pragma once

#include <cstdint>

struct LinkedList {
    uint32_t size; // byte size of data
    void* data;    // owned by the node
    LinkedList* next;
    LinkedList* prev;
};

void* LinkedList_get(LinkedList* node);
LinkedList* LinkedList_find_first(LinkedList* node);
LinkedList* LinkedList_find_last(LinkedList* node);
// LinkedList_append, _add and _ins return null, leaving the list as it was,
// when the heap cannot supply the nodes.
LinkedList* LinkedList_append(LinkedList* handle, uint32_t n, uint32_t size);
LinkedList* LinkedList_put(LinkedList* node, const void* src, uint32_t size);
LinkedList* LinkedList_add(LinkedList* handle, uint32_t n, const void* src, uint32_t size);
LinkedList* LinkedList_ins(LinkedList* node, uint32_t n, const void* src, uint32_t size);
LinkedList* LinkedList_del(LinkedList* node);
LinkedList* LinkedList_free(LinkedList* node);
