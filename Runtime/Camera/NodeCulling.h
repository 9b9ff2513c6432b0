#pragma once
#include <cstdint>

class AABB;
struct IndexList;
struct SceneCullingParameters;
struct SceneNode;

// The per-node tests that culling jobs run over contiguous node ranges. Pure functions of their
// inputs: they read the parameters, nodes and boxes, and write only the index list they are given.

// The node's layer is in the culling mask, its scene mask shares a bit with the parameters', it
// has a renderer and is not waiting for removal.
bool IsNodeVisibleByMasks(const SceneNode& node, const SceneCullingParameters& parameters);
// False when the box lies wholly behind one of the planes; a box touching a plane is kept.
bool IsBoxInsidePlanes(const AABB& box, const SceneCullingParameters& parameters);
// Writes from the start of output the indices in [first, end) of the nodes that do not cast
// shadows only (both top flag bits set), and sets its size. The output has room for end - first.
void CullShadowsOnlyNodes(IndexList& output, const SceneNode* nodes, int32_t first, int32_t end);
// Keeps, in order, the listed nodes that pass IsNodeVisibleByMasks and IsBoxInsidePlanes.
void CullNodesByPlanes(IndexList& list, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds);
// The per-node test that follows the culling volume. Level-of-detail and layer-distance data do not
// exist yet, so it keeps every node.
void ProcessNodesAfterCulling(IndexList& list, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds);
