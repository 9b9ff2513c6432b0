#pragma once
// What the content compiler reads its sources into, and the small readers its parts share: the
// fixed file names of the content folder, the built-in tags and layers, the source objects and
// components with the scopes their paths resolve in, the output files and the asset records.
// Plain records owned by the compiler that made them; one compiler a thread.
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct ClassLayout;
struct RTTI;

namespace ContentBuild
{
namespace fs = std::filesystem;

inline constexpr char kSceneListName[] = "Scenes.list";
inline constexpr char kManagersName[] = "Managers.settings";
inline constexpr char kRequiredNamesName[] = "RequiredNames.list";
inline constexpr char kManagerAssetsFile[] = "globalgamemanagers.assets";
inline constexpr char kManagersFile[] = "globalgamemanagers";

struct BuiltinName
{
    int id;
    const char* name;
};
// The tags and layers every tag manager has before the game's own.
inline constexpr BuiltinName kBuiltinTags[] = {{0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"},
                                    {5, "MainCamera"}, {6, "Player"}, {7, "GameController"}};
inline constexpr BuiltinName kBuiltinLayers[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};

bool ReadText(const fs::path& path, core::string& out);
bool EndsWith(const core::string& text, const char* suffix);
// The class of an asset written from a file of its stored fields (physic materials, materials,
// animation clips, avatars), by the file's extension; null for the other sources.
const char* FieldAssetClass(const core::string& file);
// A path inside the content folder: relative, without "." or ".." steps, so that no source can
// make the builder read a file elsewhere.
bool IsContentPath(const core::string& path);
// A list of three numbers (a position, an Euler rotation, a scale, a limit), as floats.
bool ReadVector(const JSONValue& value, float (&out)[3]);
// Lines of a list file without comments and surrounding blanks.
dynamic_array<core::string> ListLines(const core::string& text);

struct OutFile;
struct Scope;

// One part of a component's stored fields, with the scope its names are resolved in.
struct Fragment
{
    const JSONValue* fields;
    const Scope* scope;
};

struct SourceComponent
{
    const RTTI* type = nullptr;
    ScriptingClassPtr script = nullptr;
    core::string label; // the class or script name a path names it by
    std::vector<Fragment> fragments;
    int64_t id = 0;
};

struct SourceObject
{
    core::string name;
    int tag = 0;
    uint32_t layer = 0;
    bool active = true;
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    std::vector<SourceComponent> components;
    std::vector<SourceObject*> children;
    SourceObject* parent = nullptr;
    int64_t gameObjectID = 0;
    int64_t transformID = 0;
};

// Where the paths of a source resolve: a scene's roots, or the root of a prefab (placed or as
// an asset) under the name its own source gives it.
struct Scope
{
    core::string source;
    const std::vector<SourceObject*>* roots = nullptr;
    const SourceObject* root = nullptr;
    core::string rootName;
};

// A component's fields to check against its class's stored layout once the file is complete:
// the object at that index of the file's object list.
struct FieldCheck
{
    const ClassLayout* layout = nullptr;
    size_t object = 0;
    core::string where;
    core::string source;
};

struct OutFile
{
    core::string name;
    core::string source;
    std::vector<FieldCheck> checks;
    dynamic_array<core::string> externals{kMemTempAlloc};
    JSONDocument* document = nullptr;
    int64_t nextID = 1;
    // What the scene of a level needs from other files, in order of first use.
    std::vector<std::pair<OutFile*, int64_t> > preload;
    // The bytes of its resource file (the samples of the clips it holds); none when empty.
    dynamic_array<uint8_t> resource{kMemTempAlloc};
};

// The kinds of asset the builder makes of a source of its own kind (one asset a source file).
enum class GeneratedAssetKind
{
    None, // made otherwise: prefabs, text assets, tables, materials and stored-field assets
    Skin,
    Texture,
    Sound,
    Mesh,
    Shader,
    Font,
    LightProbes
};

// One asset made from the sources: where it lives once a scene has asked for it.
struct AssetRecord
{
    core::string key; // source path, with "#part" for one of several assets of a source
    OutFile* file = nullptr;
    int64_t id = 0;
    SourceObject* prefabRoot = nullptr;
    GeneratedAssetKind kind = GeneratedAssetKind::None;
    // The assets its stored form refers to (with the object of each it names), in order of first
    // use: a scene that reaches this asset in another file must have these loaded with it.
    std::vector<std::pair<AssetRecord*, int64_t> > uses;
};
}
