#pragma once
// Turns the readable game content of a folder ("Content" of the sources) into serialized-file
// sources of the object-list form, with every name resolved:
//   "Scenes.list"         the scene sources in build order, one path a line ("#" starts a comment);
//                         scene i becomes "level<i>" with its assets in "sharedassets<i>.assets"
//   "Managers.settings"   {"<manager class>": {fields}, ...}: the global managers, each in its slot
//                         of "globalgamemanagers"; the scene list, the script list and the tags and
//                         layers of the game's names table are filled in by the compiler
//   "RequiredNames.list"  "<scene name>: <identifier> ...": names of the names table a scene holds
//   "*.scene"             {"objects": [game object, ...]}
//   "*.prefab"            {"root": game object}
//   "*.txt", "*.xml"      text assets; "*.table" the game's text table (TextTableSource.h)
// A game object is {"name", "tag", "layer", "active", "position", "rotation" (Euler degrees),
// "scale", "components": [{"class": engine class | "script": script class, "enabled",
// "fields": {...}}], "children": [...]}, or a prefab instance {"prefab": path, "name", the
// transform, "active", "overrides": {"Child/Path[:Component]": {fields or object properties}}}.
// A reference is written as a path: "Root/Child" or "Root/Child:Component" in the same source
// (a prefab's own paths start at its root's name), an asset's source path, or a prefab's
// ("Prefabs/Ball.prefab[:Component]"). Errors name the source, the object path and the field.
// Main thread; needs the engine started (ClassLayouts).
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class ClassLayouts;
#include "Modules/JSON/JSONForward.h"

// One serialized file to write, as an object-list source document.
struct CompiledFile
{
    core::string name;
    core::string sourcePath;
    JSONDocument* document = nullptr;
};

// The files made, in the order the player reads them; every name goes into the archive named by
// archive. False after logging the first error. out owns the documents (FreeCompiledFiles).
bool CompileContent(const core::string& contentFolder, ClassLayouts& layouts, dynamic_array<CompiledFile>& out);
void FreeCompiledFiles(dynamic_array<CompiledFile>& files);

// The scene name the player knows a scene source by ("Scenes/Start.scene" -> "Start") and the
// path the build settings store for it ("Assets/Scenes/Start.zelko").
core::string SceneNameOfSource(const core::string& sourcePath);
core::string StoredScenePath(const core::string& sourcePath);
