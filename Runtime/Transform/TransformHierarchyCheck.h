#pragma once
// The consistency check of a transform tree's storage, run after each reparenting where
// assertions are on (the test programs, Debug builds) and by tests. Main thread.
#include "Runtime/Utilities/CoreString.h"

class Transform;

// Whether the storage of the tree holding anyNode agrees with the transforms' own links: one block
// for the whole tree, the root in slot 0, every slot naming its transform, parent slots and
// subtree sizes matching the children lists, and the tree list in depth-first pre-order. False
// with the first rule broken (and its slot) in problem. Linear in the tree's size.
bool ValidateTransformHierarchy(Transform& anyNode, core::string& problem);

// The check after a mutation: a broken tree is an assertion that names the rule. Does nothing
// where assertions are off.
void CheckTransformHierarchyAfterMutation(Transform& anyNode);
// Whether the check after a mutation runs: assertions were on where the engine was compiled (the
// sanitized and Debug builds; a Release engine leaves it out, whatever its callers were built with).
bool IsTransformHierarchyCheckedAfterMutation();
