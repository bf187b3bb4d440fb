// Binary search tree keyed by doubles; equal keys go left.
#include "core/bintree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// Keeps an unbalanced search tree whose nodes own their data blocks and point back to their
// parents. Insertion and removal return the tree's root, which callers must store, since the first
// insertion creates it and a removal can replace it. Removal climbs the parent links to find that
// root, and destruction is repeated removal of leaves.
static_assert(offsetof(BintreeNode, key) == 0);
static_assert(offsetof(BintreeNode, key) < offsetof(BintreeNode, data));
static_assert(offsetof(BintreeNode, data) < offsetof(BintreeNode, parent));
static_assert(offsetof(BintreeNode, parent) < offsetof(BintreeNode, left));
static_assert(offsetof(BintreeNode, left) < offsetof(BintreeNode, right));

static const BintreeNode* node_min(const BintreeNode* node) {
    if (node == nullptr)
        return nullptr;
    while (node->left != nullptr)
        node = node->left;
    return node;
}

static const BintreeNode* node_max(const BintreeNode* node) {
    if (node == nullptr)
        return nullptr;
    while (node->right != nullptr)
        node = node->right;
    return node;
}

// Sets only the upward link; the caller hooks the node into its parent's left or right.
BintreeNode* node_init(BintreeNode* parent, double key, const void* data, size_t size) {
    auto* node = static_cast<BintreeNode*>(std::calloc(1, sizeof(BintreeNode)));
    node->key = key;
    node->parent = parent;
    if (size != 0) {
        // zero-filled when there is nothing to copy
        node->data = std::calloc(1, size);
        if (data != nullptr)
            std::memcpy(node->data, data, size);
    }
    return node;
}

BintreeNode* node_insert(BintreeNode* root, double key, const void* data, size_t size) {
    if (root == nullptr)
        return node_init(nullptr, key, data, size);
    // The address of the link lets one piece of code serve both sides. The recursive result can be
    // dropped because a subtree that exists keeps its root.
    BintreeNode** side = key <= root->key ? &root->left : &root->right;
    if (*side != nullptr)
        node_insert(*side, key, data, size);
    else
        *side = node_init(root, key, data, size);
    return root;
}

// Returns the root of the remaining tree, or null when the last node went.
BintreeNode* node_remove(BintreeNode* node) {
    if (node == nullptr)
        return nullptr;
    BintreeNode* p = node->parent;

    if (node->left != nullptr && node->right != nullptr) {
        // the largest key of the left subtree keeps every left key <= it and every right key > it
        BintreeNode* m = bintree_GetNodeMax(node->left);
        node->key = m->key;
        std::free(node->data);
        node->data = m->data;
        // The block now belongs to node; without this the removal of m would free it.
        m->data = nullptr;
        // m has no right child, so this call goes straight to the case below.
        return node_remove(m);
    }

    // At most one child is left here; it moves up into the node's place, and null does so for a
    // leaf.
    BintreeNode* c = node->left != nullptr ? node->left : node->right;
    if (c != nullptr)
        c->parent = p;
    if (p != nullptr) {
        if (p->left == node)
            p->left = c;
        else if (p->right == node)
            p->right = c;
    }
    std::free(node->data);
    std::free(node);
    // When the root itself went, its only child c is the new root.
    return GetParent(p != nullptr ? p : c);
}

BintreeNode* node_lookup(BintreeNode* value) {
    return value;
}

BintreeNode* GetParent(BintreeNode* node) {
    if (node == nullptr)
        return nullptr;
    while (node->parent != nullptr)
        node = node->parent;
    return node;
}

int bintree_size(const BintreeNode* root) {
    if (root == nullptr)
        return 0;
    return bintree_size(root->left) + 1 + bintree_size(root->right);
}

// Counts nodes, not links: a single node has depth 1.
int bintree_maxdepth(const BintreeNode* root) {
    if (root == nullptr)
        return 0;
    int l = bintree_maxdepth(root->left);
    int r = bintree_maxdepth(root->right);
    return (l > r ? l : r) + 1;
}

// an empty tree has no key: NaN instead of reading through a null root
double bintree_minvalue(const BintreeNode* root) {
    const BintreeNode* n = node_min(root);
    return n != nullptr ? n->key : std::numeric_limits<double>::quiet_NaN();
}

double bintree_maxvalue(const BintreeNode* root) {
    const BintreeNode* n = node_max(root);
    return n != nullptr ? n->key : std::numeric_limits<double>::quiet_NaN();
}

BintreeNode* bintree_GetNodeMin(BintreeNode* node) {
    if (node == nullptr)
        return nullptr;
    while (node->left != nullptr)
        node = node->left;
    return node;
}

BintreeNode* bintree_GetNodeMax(BintreeNode* node) {
    if (node == nullptr)
        return nullptr;
    while (node->right != nullptr)
        node = node->right;
    return node;
}

// Goes left where it can but on to a leaf, so the key need not be the smallest: a 2 whose only
// child is 3 gives 3.
BintreeNode* bintree_GetLeafMin(BintreeNode* node) {
    if (node == nullptr)
        return nullptr;
    while (node->left != nullptr || node->right != nullptr)
        node = node->left != nullptr ? node->left : node->right;
    return node;
}

// The mirror case: an 8 whose only child is 7 gives 7.
BintreeNode* bintree_GetLeafMax(BintreeNode* node) {
    if (node == nullptr)
        return nullptr;
    while (node->left != nullptr || node->right != nullptr)
        node = node->right != nullptr ? node->right : node->left;
    return node;
}

int bintree_isBST(const BintreeNode* root) {
    if (root == nullptr)
        return 1;
    // node_max follows right links only, which finds the largest key just in an ordered subtree.
    // The recursive calls below check that order, so the final answer holds.
    if (root->left != nullptr && root->key < node_max(root->left)->key)
        return 0;
    if (root->right != nullptr && root->key >= node_min(root->right)->key)
        return 0;
    if (bintree_isBST(root->left) == 0)
        return 0;
    return bintree_isBST(root->right) != 0 ? 1 : 0;
}

// Both bounds are inclusive. Under key 5 the left side may hold lower to 5 and the right side 6 to
// upper, so 5.5 on the right gives 0.
int bintree_isBSTUtil(const BintreeNode* node, double lower, double upper) {
    if (node == nullptr)
        return 1;
    if (node->key < lower || node->key > upper)
        return 0;
    if (bintree_isBSTUtil(node->left, lower, node->key) == 0)
        return 0;
    // whole-number keys: the right subtree starts one above its parent
    return bintree_isBSTUtil(node->right, node->key + 1.0, upper);
}

// Prints in ascending order; the loop takes the right side, so only left links deepen the
// recursion.
void bintree_print(const BintreeNode* root) {
    while (root != nullptr) {
        bintree_print(root->left);
        std::printf("%g ", root->key);
        root = root->right;
    }
}

// Pass the root: node_remove returns the top of the whole tree, so starting at an inner node would
// drain everything above it too.
int bintree_destroy(BintreeNode* root) {
    if (root == nullptr)
        return 0;
    int count = 0;
    while (root != nullptr) {
        // The size before each removal, 3, 2, 1 for three nodes, so a drained tree ends on 1 and
        // gives 0.
        count = bintree_size(root);
        root = node_remove(bintree_GetLeafMax(root));
    }
    return count == 1 ? 0 : -1;
}
