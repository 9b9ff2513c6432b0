#pragma once
// Turns the readable game content of a folder ("Content" of the sources) into serialized-file
// sources of the object-list form, with every name resolved:
//   "Scenes.list"         the scene sources in build order, one path a line ("#" starts a comment);
//                         scene i becomes "level<i>", and the assets it is the first to use go into
//                         "sharedassets<i>.assets" with the preload data of what the scene needs
//                         from other files; every scene source must be listed
//   "Managers.settings"   {"<manager class>": {fields}, ...}: the global managers, each in its slot
//                         of "globalgamemanagers"; the scene list, the scripts the scenes use and
//                         the tags and layers of the game's names table are filled in here
//   "RequiredNames.list"  "<scene name>: <identifier> ...": object names and tags of the names
//                         table that a scene must hold
//   "*.scene"             {"objects": [game object, ...]}
//   "*.prefab"            {"root": game object}
//   "*.physicmaterial"    a physic material: {"<stored field>": value, ...}
//   "*.txt", "*.xml"      text assets; "*.table" the game's text table (TextTableSource.h), whose
//                         assets are "<path>#table0", "#table1" (the XML of each language) and
//                         "#long0", "#long1" (the long texts)
//   "*.texture", "*.png", "*.mesh", "*.sound", "*.font"   made at every build (GeneratedAssets.h);
//                         a texture is written as a Texture2D, a mesh as a Mesh (MeshSource.h),
//                         a font as a dynamic Font with its glyph texture and a sound as an
//                         AudioClip (its samples in the resource file beside the clip's data
//                         file, SoundSource.h) where a field names it
//   "*.lightprobes"       a grid of light probes, tetrahedralized (LightProbesSource.h), written
//                         as a LightProbes where a field (the lightmap settings' m_LightProbes)
//                         names it; checked at every build
//   "*.shader"            a shader source (ShaderCompiler.h) with the GLSL ES program texts it
//                         names beside it ("*.glsl", no assets of their own); materials find a
//                         shader by its source path or by its name
// A game object is {"name", "tag", "layer", "active", "position", "rotation" (Euler degrees),
// "scale", "components": [{"class": engine class | "script": script class, "enabled",
// "fields": {...}}], "children": [...]}, or a prefab instance {"prefab": path, "name", the
// transform, "active", "tag", "layer", "overrides": {"Child/Path[:Component]": {fields or object
// properties}}} ("" or "." is the instance's root). Fields left out keep the class's defaults.
// A reference is written as a path: "Root/Child" or "Root/Child:Component" in the same source
// (a prefab's own paths start at its root's name and stay inside each copy; an override's paths
// are the scene's), an asset's source path, or a prefab's ("Prefabs/Ball.prefab[:Component]",
// written once as an asset). Without a component the path gives the object, its transform or its
// first component of the class the field holds. Errors name the source, the object path and the
// field. Main thread; needs the engine started (ClassLayouts).
#include <functional>
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class ClassLayouts;
class ShaderCompiler;

// One serialized file to write, as an object-list source document; or, without a document, a
// resource file beside one (its clips' samples) as its bytes.
struct CompiledFile
{
    core::string name;
    core::string sourcePath;
    JSONDocument* document = nullptr;
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
};

// Whether an earlier build checked the fields of the finished file (made from the same input by
// the same builder): its components' fields are then not checked against their layouts again.
typedef std::function<bool(const CompiledFile& file)> ContentCheckedBefore;

// What earlier builds of the same builder know of the generated sources that no scene uses (which
// a build makes only to check that they can be made): passedBefore says whether one of them made a
// source of that path from those bytes without an error, and passed is told each such source this
// build made. A build that knows nothing makes every such source.
struct GeneratedSourceChecks
{
    std::function<bool(const core::string& relativePath, const core::string& bytes)> passedBefore;
    std::function<void(const core::string& relativePath, const core::string& bytes)> passed;
};

// The files made (each goes into the "data.zelko3d" archive). False after logging the first
// error. out owns the documents (FreeCompiledFiles). Shaders are compiled by shaders (one of the
// compiler's own, without a cache, when null); generatedChecks, when given, spares the making of
// unused generated sources that earlier builds made from the same bytes.
bool CompileContent(const core::string& contentFolder, ClassLayouts& layouts, dynamic_array<CompiledFile>& out,
                    const ContentCheckedBefore& checkedBefore = nullptr, ShaderCompiler* shaders = nullptr,
                    const GeneratedSourceChecks* generatedChecks = nullptr);
void FreeCompiledFiles(dynamic_array<CompiledFile>& files);

// The scene name the player knows a scene source by ("Scenes/Start.scene" -> "Start") and the
// path the build settings store for it ("Assets/Scenes/Start.zelko").
core::string SceneNameOfSource(const core::string& sourcePath);
core::string StoredScenePath(const core::string& sourcePath);
