/*
 * Pairs the native classes of this folder with their numeric IDs in a constant array and wraps
 * that array in a static NativeClassTable. MeshCollider's 64 is the same number its RegisterClass
 * passes, so the two have to change together.
 */
#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kDynamicsClasses[] = {
    ZELKO_NATIVE_CLASS(54, Rigidbody),
    ZELKO_NATIVE_CLASS(56, Collider),
    ZELKO_NATIVE_CLASS(143, CharacterController),
    ZELKO_NATIVE_CLASS(55, PhysicsManager),
    ZELKO_NATIVE_CLASS(65, BoxCollider),
    ZELKO_NATIVE_CLASS(64, MeshCollider),
    ZELKO_NATIVE_CLASS(136, CapsuleCollider),
    ZELKO_NATIVE_CLASS(135, SphereCollider),
    ZELKO_NATIVE_CLASS(134, PhysicMaterial),
};
// Constructed during static initialization; the array it is built from has static storage too.
const NativeClassTable s_DynamicsClassTable(kDynamicsClasses);
}
