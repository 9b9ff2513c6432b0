#pragma once
// The nodes of a path: the children of a path object in the order of the number after the first
// "-" of each name (a missing number raises FormatException, one out of range
// IndexOutOfRangeException), and the fraction between two neighbouring nodes.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct PathNodeList : ManagedObject
{
    // The children of the path object in node order.
    static ManagedArrayOf<ZelkoEngine::Transform*>* Build(ZelkoEngine::GameObject* path);
    // The fraction between two neighbouring nodes: 1 / (nodes - 1), 0 below two nodes.
    static float NodeFraction(int32_t nodes);
    ZELKO_MANAGED_CLASS();
};
