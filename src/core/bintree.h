// Binary search tree keyed by doubles, each node holding its own copy of a
// block of user data. Equal keys go left. Plain heap allocation.
#pragma once

#include <cstddef>

struct BintreeNode {
    double key;
    void* data; // null when the data size was 0
    BintreeNode* parent;
    BintreeNode* left;  // keys <= key
    BintreeNode* right; // keys > key
};

BintreeNode* node_init(BintreeNode* parent, double key, const void* data, size_t size);
BintreeNode* node_insert(BintreeNode* root, double key, const void* data, size_t size);
BintreeNode* node_remove(BintreeNode* node);
BintreeNode* node_lookup(BintreeNode* value);
BintreeNode* GetParent(BintreeNode* node);
int bintree_size(const BintreeNode* root);
int bintree_maxdepth(const BintreeNode* root);
double bintree_minvalue(const BintreeNode* root);
double bintree_maxvalue(const BintreeNode* root);
BintreeNode* bintree_GetNodeMin(BintreeNode* node);
BintreeNode* bintree_GetNodeMax(BintreeNode* node);
BintreeNode* bintree_GetLeafMin(BintreeNode* node);
BintreeNode* bintree_GetLeafMax(BintreeNode* node);
int bintree_isBST(const BintreeNode* root);
int bintree_isBSTUtil(const BintreeNode* node, double lower, double upper);
void bintree_print(const BintreeNode* root);
int bintree_destroy(BintreeNode* root);
