#pragma once
// The stored fields of a Mesh made from a ".mesh" description (GeneratedAssets.h): the engine's
// own mesh is filled with the made positions, normals, UVs and one triangle list and written by
// its own transfer, then read back as fields by the Mesh layout, so the builder stores exactly
// what the player reads. Main thread; needs the engine started (ClassLayouts).
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Utilities/CoreString.h"

class ClassLayouts;

// False with error when the description makes no mesh or the mesh class gives no layout.
bool MakeMeshFields(const JSONValue& description, const char* name, ClassLayouts& layouts, JSONValue& fields, JSONAllocator& allocator,
                    core::string& error);
