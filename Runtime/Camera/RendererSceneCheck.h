#pragma once
// The consistency check of the renderer scene, run where assertions are on (the test programs,
// the sanitized and Debug builds) after each addition and removal and after the queued ones are
// applied, and by tests on a scene they break on purpose. Main thread, as the scene's changes are.
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

class RendererScene;

// Whether the scene's records agree with each other in nodes [firstNode, endNode) and in its
// queues: the node, bounds, visibility and transform-stamp arrays of one length, an empty static
// section, a prevent count not below 0, every queued removal naming a node in range that carries
// the removal-pending bit, and every node of the range that is not pending and has a renderer
// named by that renderer's scene handle. The whole scene (firstNode 0, endNode past the last
// node, or -1 for it) also has exactly one queued removal per node with the pending bit. False
// with the first rule broken (and its node) in problem. Linear in the range and the queues.
bool ValidateRendererScene(const RendererScene& scene, int32_t firstNode, int32_t endNode, core::string& problem);
bool ValidateRendererScene(const RendererScene& scene, core::string& problem);

// The checks after a change: a broken scene is an assertion that names the rule. The first looks
// at the one node an addition or removal wrote (none for -1), the second at the whole scene. Both
// do nothing where assertions are off.
void CheckRendererSceneNode(const RendererScene& scene, int32_t node);
void CheckRendererScene(const RendererScene& scene);
