// The tree of one ring for the hierarchical stage: contiguous blocks of
// segments (at most treeLeaf at the leaves, every block starting at a
// multiple of 8), each node with its centre, radius, contour length,
// absolute moments and the signed moments of its segment vectors about the
// centre (leaves from their segments, parents from their children by
// translation), kept folded for contraction with derivatives of 1/r.
// Built once per ring and frame; read by any thread.
#pragma once

#include <cstddef>
#include <vector>

#include "linking/multi_index.h"

constexpr int treeLeaf = 64;
// Rings whose coordinates exceed this get no tree (the bounds of the
// expansion keep every intermediate far from overflow below it).
constexpr double treeCoordinateLimit = 0x1p60;

// Upper bounds throughout. The node's segments are [first, first + count);
// "start beads" are their first beads, about which the terms are evaluated.
struct TreeNode {
    int first, count;
    int child;  // index of the first child, the second follows; -1 at a leaf
    double centre[3];
    double radius;  // bound on |start bead - centre| in the node's moment model
    double spread;  // bound on the 2-norm of the rounding majorant's positions
    double length;  // sum of the segment lengths
    double eta;     // the model's start beads lie within eta of the true ones
    double eps;     // relative error of the folded moments against their majorant
    double unfoldedEps;  // the same before the fold (for the parent's translation)
    double absMoment[treeOrder + 3];  // sum |segment| |start bead - centre|^s
};

struct RingTree {
    std::vector<TreeNode> nodes;  // the root first; children after parents
    std::vector<double> moments;   // per node: foldedMoments x 3 (x, y, z)
    int beads = 0;
    double magnitude = 0;  // largest |coordinate|
    double etaMax = 0;     // largest eta of any node
    bool usable = false;
};

// The trees the scan keeps for a pair's rings, built on first use:
// tree(owner, n) gives ring n's (nullptr when it has none); `second`'s is that of the ring
// whose image the pair takes (image = ring - shift).
struct PairTrees {
    const RingTree* (*tree)(void* owner, int ring);
    void* owner;
    int first, second;
    double shift[3];
};

// Nodes of the tree of a ring of n beads.
int treeNodeCount(int n);

// Sizes tree for rings of up to n beads, so that building allocates nothing.
void prepareRingTree(RingTree& tree, int n);

// The tree of the ring of n beads; tree.usable is false when the ring cannot
// have one (no beads, a coordinate beyond treeCoordinateLimit or not finite).
void buildRingTree(const double (*ring)[3], int n, RingTree& tree);

inline const double* nodeMoments(const RingTree& tree, int node) {
    return tree.moments.data() + static_cast<size_t>(node) * 3 * foldedMoments;
}
