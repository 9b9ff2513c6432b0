#pragma once
// The stored fields of an Avatar made from a readable ".avatar" source over the rig prefab it
// names: the runtime constant is built with the avatar's own constructor from the prefab's
// transforms, handed to a live avatar, then written by its own transfer and read back as fields
// by the Avatar layout, so the builder stores exactly what the player reads. Main thread; needs
// the engine started (ClassLayouts).
//
// Source form: {"prefab": "<prefab source>", "human": {"<human bone>": {"node": "<path below the
// rig root>", "min": [x, y, z], "max": [x, y, z]}, ...}}, the limits in degrees. Without "human"
// the avatar is generic. Every transform of the prefab is a skeleton node whose ID is its path
// hash; bind and default poses are the local transforms; a human bone's joint frame is the
// identity with the source's limits and the distance to its first child as its length; the
// human takes the default masses, twists and stretches and the hips' height as its scale.
#include <cstdint>
#include <vector>
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/CoreString.h"

class ClassLayouts;

// One transform of the rig prefab in walk order (the root first with the empty path, each
// transform before its children, children in their order).
struct AvatarRigTransform
{
    core::string path;
    int32_t parent = -1;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    Vector3f scale = Vector3f(1, 1, 1);
};

// False with error, naming the bone, when the source maps a bone to a path no transform of the
// rig has, names an unknown bone, gives limits that are not three finite numbers, or leaves out a
// required bone (hips, spine, upper and lower legs and arms, feet, hands, head).
bool MakeAvatarFields(const JSONValue& source, const std::vector<AvatarRigTransform>& rig, const char* name, ClassLayouts& layouts,
                      JSONValue& fields, JSONAllocator& allocator, core::string& error);
