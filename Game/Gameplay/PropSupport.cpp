/*
 * Holds two independent helpers for level props: one reads an integer out of an object's name, the
 * other sets a light and shifts a second object in the x-z plane.
 */
#include "Game/Gameplay/PropSupport.h"
#include <string>
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"

using namespace ZelkoEngine;

namespace Gameplay
{
int32_t NumberAfterDash(GameObject* object)
{
    if (!Object::op_Implicit(object))
        RaiseManagedNullReference();
    const std::u16string_view name = ManagedStringView(object->get_name());
    const size_t dash = name.find(u'-');
    if (dash == std::u16string_view::npos)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    // The second part of the name split at "-": up to the next one.
    std::u16string_view part = name.substr(dash + 1);
    // "Pad-12-b" leaves "12-b" after the first dash and "12" after this cut, so the result is 12.
    // A negative number cannot be read this way: "Pad--3" leaves an empty part, which does not
    // parse.
    const size_t next = part.find(u'-');
    if (next != std::u16string_view::npos)
        part = part.substr(0, next);
    return System::Int32Operations::Parse(NewManagedStringUtf16(part.data(), int32_t(part.size())));
}

void MoveSpotlight(GameObject* spotlight, GameObject* mover, float intensity, float x, float z)
{
    if (!Object::op_Implicit(spotlight) || !Object::op_Implicit(mover))
        RaiseManagedNullReference();
    Light* light = spotlight->GetComponent<Light>();
    if (light == nullptr)
        RaiseManagedNullReference();
    // Both objects and the light have been checked by now, so a missing one raises before anything
    // was changed.
    light->set_intensity(intensity);
    Transform* moved = mover->get_transform();
    moved->set_position(Vector3{x, moved->get_position().y, z});
}
}
