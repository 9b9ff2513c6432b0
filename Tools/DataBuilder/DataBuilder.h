#pragma once
#include <string>
#include "Runtime/Utilities/CoreString.h"

// Makes the player's "Data" folder from the text sources of a source folder whose tree mirrors
// it: "<name>.json" becomes the serialized file <name>, a folder "<name>.zelko3d" becomes the
// archive <name>.zelko3d holding what the folder holds, and every other file is copied as it is.
// A serialized-file source is one JSON object:
//   {"externals": ["other file", ...],
//    "objects": [{"id": 1, "class": "TimeManager", "fields": {"m_TimeScale": 1}}, ...]}
// "fields" are the object's stored fields by name; fields it leaves out keep the class's
// defaults. References are {"m_FileID": f, "m_PathID": p}: f 0 for the file itself, i for its
// i-th external. The whole output is written to a staging folder first and moved into place
// only when everything succeeded; on failure the errors are logged with the source's path and
// the previous output is left as it was.
// Needs the engine started without graphics (classes registered) and the scripting runtime; a
// script manager is made for the build when the engine runs none. Main thread, one build at a
// time. The readable content of a "Content" folder at the top of the sources is described in
// ContentCompiler.h; BuildCache.h says which files a build makes again. When the environment's
// ZELKO_SHADER_CACHE names a folder, compiled shaders are also taken from and put into it, shared
// by every build that names it; sharedImageFolder does the same for the images of the serialized
// files and marks there the unused generated sources it made without error, which builds of the
// same program then need not make again (SharedBuildFolder.h). Without both the build writes nothing outside its output and the
// cache beside it.
bool BuildDataFolder(const core::string& sourceFolder, const core::string& outputFolder, const std::string& sharedImageFolder = std::string());

class MonoManager;

// The script manager that script components are written through while it lives: the running one,
// or one of the builder's own over the engine's and the game's assemblies (its start-up lists
// every engine class the managed side does not have yet, which says nothing about the data, so
// the console is quiet meanwhile). Main thread.
class BuildScriptManager
{
public:
    BuildScriptManager();
    ~BuildScriptManager();
    BuildScriptManager(const BuildScriptManager&) = delete;
    BuildScriptManager& operator=(const BuildScriptManager&) = delete;

private:
    MonoManager* m_Own = nullptr;
};
