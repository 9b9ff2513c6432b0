#include "Game/Gameplay/PathRiders/PathNodeList.h"
#include <algorithm>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

using namespace ScriptSupport;
using ZelkoEngine::Transform;

namespace
{
ManagedArrayOf<Transform*>* NewNodes(int32_t count)
{
    return static_cast<ManagedArrayOf<Transform*>*>(NewManagedArray(&Transform::s_ManagedClass, count));
}
}

ManagedArrayOf<Transform*>* PathNodeList::Build(ZelkoEngine::GameObject* path)
{
    Transform* parent = Needed(path)->get_transform();
    const int32_t count = parent->get_childCount();
    ManagedArrayOf<Transform*>* nodes = NewNodes(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* child = parent->GetChild(i);
        ManagedString* name = child->get_name();
        const int32_t dash = System::StringOperations::IndexOfChar(name, u'-');
        if (dash < 0)
            RaiseManagedExceptionByName("System", "FormatException", "Input string was not in a correct format.");
        const int32_t number = System::Int32Operations::Parse(
            System::StringOperations::Substring(name, dash + 1, name->length - dash - 1));
        if (number < 1 || number > count)
            RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
        nodes->At<Transform*>(number - 1) = child;
    }
    return nodes;
}

float PathNodeList::NodeFraction(int32_t nodes)
{
    // One node (or none) has no step between nodes: stay at the start rather than divide by 0.
    return nodes < 2 ? 0.0f : 1.0f / float(nodes - 1);
}

ZELKO_BEGIN_MANAGED_CLASS(PathNodeList, GAME_ASSEMBLY, "", "PathNodeList", ManagedObject)
ZELKO_END_MANAGED_CLASS()
