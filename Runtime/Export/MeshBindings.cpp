// The internal call of the managed mesh constructor: a run-time mesh bound to its managed object.
// Main thread.
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingTypes.h"

namespace
{
void Mesh_Internal_Create(ScriptingObjectPtr self)
{
    Mesh::CreateFromScript(self);
}
}

void Register_Mesh_Internal_Create()
{
    RegisterInternalCall("ZelkoEngine.Mesh::Internal_Create", &Mesh_Internal_Create);
}
