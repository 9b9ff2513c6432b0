#pragma once
// The content compiler's one pass over the content folder: it reads the scene list, the tags and
// layers, compiles each scene with the prefabs it places (SourceCompilerScenes.cpp), resolves the
// references between objects, files and assets (SourceCompilerReferences.cpp), writes the assets
// the scenes ask for by the table of asset kinds (SourceCompilerAssets.cpp), then the managers
// and the checks against the names table (SourceCompilerManagers.cpp). The first refusal logs its
// source and ends the pass. One compiler a build; not thread-safe.
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/ContentCompiler.h"
#include "Tools/DataBuilder/ContentSources.h"
#include "Tools/DataBuilder/MaterialSource.h"
#include "Tools/DataBuilder/ShaderCompiler.h"

struct GameNameEntry;

namespace ContentBuild
{
class SourceCompiler;

// One row a generated kind: the source extensions it is made of, what a refusal calls it, the
// field classes that can hold it and the compiler's writer of its stored form.
struct GeneratedAssetRow
{
    GeneratedAssetKind kind;
    const char* extensions[2];
    const char* what;
    const char* holders[6];
    bool (SourceCompiler::*writer)(AssetRecord& asset);
};

class SourceCompiler
{
public:
    // Shaders are compiled by shaders, or by a compiler of its own (without a cache) when null.
    SourceCompiler(const core::string& folder, ClassLayouts& layouts, ShaderCompiler* shaders)
        : m_Folder(folder.c_str()), m_Layouts(layouts), m_Shaders(shaders)
    {
        if (m_Shaders == nullptr)
        {
            m_OwnShaders = std::make_unique<ShaderCompiler>(layouts, nullptr, 0);
            m_Shaders = m_OwnShaders.get();
        }
    }

    ~SourceCompiler();

    bool Run(dynamic_array<CompiledFile>& out, const ContentCheckedBefore& checked, const GeneratedSourceChecks* generatedChecks = nullptr);

private:
    // The table of generated kinds, one row each (SourceCompilerAssets.cpp: it names the writers).
    static const GeneratedAssetRow s_GeneratedAssetRows[7];

    // The row of the kind; null for None.
    static const GeneratedAssetRow* GeneratedRowOf(GeneratedAssetKind kind);

    // The generated kind a whole source file (no "#part") is made into; None for other sources.
    static GeneratedAssetKind GeneratedKindOfSource(const core::string& file);

    bool Fail(const core::string& source, const core::string& message);

    core::string SourcePath(const core::string& relative) const { return core::string((m_Folder / relative.c_str()).c_str()); }

    OutFile* NewFile(const char* name, const core::string& source);

    // Each source is read once: a prefab placed many times is parsed for its first copy, and
    // its documents are never changed, so every copy reads the same one.
    const JSONDocument* ParseDocument(const core::string& relative);

    const JSONDocument* ParseNewDocument(const core::string& relative);

    // ---------------------------------------------------------------- scene list and names

    bool ReadSceneList();

    bool LoadTagsAndLayers();

    bool TagID(const char* name, int& id) const;

    bool LayerIndex(const char* name, uint32_t& index) const;

    // ---------------------------------------------------------------- game objects

    SourceObject* NewObject();

    Scope* NewScope();

    // The properties of an object that a source or an override can set; members it doesn't
    // know are left to the caller, which says which are allowed.
    bool ApplyObjectProperty(SourceObject& object, const char* key, const JSONValue& value, const core::string& source,
                             const core::string& where, bool& known);

    bool ParseComponent(const JSONValue& value, const Scope* scope, const core::string& where, SourceComponent& component);

    // where is the path of the parent ("" for a root).
    SourceObject* ParseObject(const JSONValue& value, const Scope* scope, const core::string& parentPath, int depth);

    // A prefab's hierarchy made afresh, in a scope of its own whose paths start at the prefab's
    // root name.
    SourceObject* InstantiatePrefab(const core::string& relative, const core::string& from, const core::string& where, int depth);

    SourceObject* PlacePrefab(const JSONValue& value, const Scope* scope, const core::string& parentPath, int depth);

    static SourceObject* FindChild(const std::vector<SourceObject*>& list, const core::string& name, bool& ambiguous);

    // "A/B" below object (its children's names, then theirs).
    static SourceObject* FindBelow(SourceObject* object, const core::string& path);

    static SourceComponent* FindComponent(SourceObject& object, const core::string& label);
    // False (with the failure logged against the clip's source) when a clip the Animation's
    // fields list has a curve whose path names no object below the animated object.
    bool CheckAnimatedPaths(SourceObject& object, const JSONValue& fields, const core::string& where);

    // ---------------------------------------------------------------- scenes

    void AssignIDs(SourceObject& object, OutFile& file);

    bool CompileScene(size_t index);
    // The realtime-GI data files of every listed scene ("Scenes/GI/<scene name>/" beside its source),
    // taken over unchanged where the player's GI folder of the scene finds them.
    bool AddSceneGIFolders(dynamic_array<CompiledFile>& out);

    JSONValue ReferenceValue(OutFile& from, OutFile& to, int64_t id, JSONAllocator& allocator);

    static int32_t FileIDOf(OutFile& from, const OutFile& to);

    void InsertObject(OutFile& file, int64_t id, const char* className, const char* script, JSONValue& fields);

    bool EmitObject(SourceObject& object, OutFile& file, const core::string& path);
    // A scene's "renderSettings" or "lightmapSettings" (member): its RenderSettings or
    // LightmapSettings object (type) in the level file.
    bool EmitSceneSettings(const JSONValue& given, const RTTI* type, const char* member, OutFile& file, Scope* scope);

    // The object-list loader checks the fields against the layout too; its message names the
    // field, this one the place.
    bool CheckFields(OutFile& file);

    // ---------------------------------------------------------------- references

    void NoteUse(OutFile& target, int64_t id);
    // Records that the asset being written (or, outside one, the scene's level) refers to that
    // object of another asset.
    void NoteAssetUse(AssetRecord& target, int64_t id);
    // Adds to a level's preload data what the assets it reaches in other files refer to there, in
    // turn, and what the scene's own shared assets refer to there.
    void AddReachedAssetsToPreload(OutFile& level, const OutFile& shared);

    int64_t ScriptID(ScriptingClassPtr klass);

    bool Resolve(const char* text, const core::string& className, const core::string& fieldPath, int32_t& fileID, int64_t& pathID,
                 core::string& error);

    SourceObject* FindInScope(const Scope& scope, const core::string& path);

    // Whether a field that holds className takes an object of type (with script for a behaviour).
    static bool Accepts(const core::string& className, const RTTI* type, ScriptingClassPtr script);

    // The object itself, its transform or one of its components, as label or the field's class
    // asks; false when none of them is of the class the field holds.
    static bool SelectTarget(SourceObject& object, const core::string& label, const core::string& givenClass, int64_t& id);

    // Script fields name the class they hold as "$Name"; the managed wrappers of engine classes
    // ("$GameObject", "$Transform", "$Object") stand for the engine class itself.
    static core::string EngineClassOf(const core::string& className);

    AssetRecord* FindAsset(const core::string& key);

    bool ResolveAsset(const core::string& path, const core::string& label, const core::string& givenClass, const core::string& fieldPath,
                      int32_t& fileID, int64_t& pathID, core::string& error);

    bool EmitAsset(AssetRecord& asset);

    // A GUI skin from its source: the skin's stored fields by name (styles as objects of their
    // fields, the custom styles as "m_CustomStyles"), checked against the skin's layout.
    bool EmitSkin(AssetRecord& asset);

    // A behaviour object's fields of a script class in the file: the source's own (which may not
    // set m_GameObject or m_Script), the name given where they hold none, no game object and the
    // class's script; references by source path resolved and the whole checked against the
    // class's layout. False with error.
    bool CompleteBehaviourFields(OutFile& file, ScriptingClassPtr klass, const ClassLayout& layout, const char* name, JSONValue& fields,
                                 core::string& error);

    // A material from its readable source (MaterialSource.h): the shader by source path or by
    // the name a shader source gives, textures by source path.
    bool EmitMaterial(AssetRecord& asset);

    // An avatar from its readable source over the rig prefab it names (AvatarSource.h).
    bool EmitAvatar(AssetRecord& asset);

    // An animator controller from its readable source (ControllerSource.h), with the state-machine
    // behaviours it attaches stored beside it in its file.
    bool EmitController(AssetRecord& asset);

    // A texture from its image source (GeneratedAssets.h), named after the source file.
    bool EmitTexture(AssetRecord& asset);

    // An audio clip named after its sound source, its samples in its file's resource file.
    bool EmitSound(AssetRecord& asset);

    // A mesh named after its source, stored as the engine's mesh writes it (MeshSource.h).
    bool EmitMesh(AssetRecord& asset);
    // Light probes named after their grid source, tetrahedralized (LightProbesSource.h).
    bool EmitLightProbes(AssetRecord& asset);
    // The usage bits the mesh colliders of every scene and prefab ask of the mesh source key; the
    // sources are walked at the first ask.
    uint32_t MeshColliderUsage(const core::string& meshKey);
    // The content's shader sources that give a name (ListShaderSources), listed at the first ask:
    // the sources don't change during a build.
    const std::vector<NamedShaderSource>& ShaderSources();

    // A shader from its source {"name": "<the name materials find it by>"}. The shader class
    // stores its name alone yet (one pass, no code runs), so that is all a source gives.
    bool EmitShader(AssetRecord& asset);

    // A dynamic font from its source {"face": "<face of the fonts package>"}, named after the
    // source file, with the glyph texture it fills at run time beside it. The face is checked with
    // every font source (CheckGeneratedAssets) and its bytes stored where the data is written.
    bool EmitFont(AssetRecord& asset);

    // A text asset's name and text: a text file whole, or one of a text table's four texts.
    bool AssetText(const core::string& key, core::string& name, core::string& text);

    // ---------------------------------------------------------------- managers

    bool WriteScriptFile();

    bool WriteManagers();

    // Every text table is checked, also one no scene uses yet: its texts are shipped data.
    bool CheckTextTables();

    // Every texture, mesh, sound and font source is made at each build, so a broken one fails
    // now, whether a scene uses it or not (one a scene used was made for it already); textures
    // and sounds are written where a scene uses them, the rest is kept in the builder's own form
    // until the engine classes that store it exist.
    bool CheckGeneratedAssets();

    // ---------------------------------------------------------------- names check

    static bool Holds(const SourceObject& object, const GameNameEntry& name, int tag);

    bool CheckRequiredNames();

    // No built scene holds two audio listeners, and a scene with an object tagged as its main
    // camera holds one, on that object: the mix has one pair of ears.
    static size_t CountListenersOn(const SourceObject& object);
    bool CheckOneListenerPerScene();

    fs::path m_Folder;
    ClassLayouts& m_Layouts;
    ShaderCompiler* m_Shaders;
    std::unique_ptr<ShaderCompiler> m_OwnShaders;
    dynamic_array<core::string> m_Scenes{kMemTempAlloc};
    dynamic_array<core::string> m_Tags{kMemTempAlloc};
    std::vector<std::pair<core::string, int> > m_Layers;
    std::vector<SourceObject*> m_Objects;
    std::vector<Scope*> m_Scopes;
    std::vector<JSONDocument*> m_Documents;
    std::unordered_map<std::string, const JSONDocument*> m_Parsed;
    std::unordered_map<std::string, uint32_t> m_ColliderUsages;
    bool m_ColliderUsagesKnown = false;
    // The texture, mesh and sound sources this build has made for the scenes (source paths), which
    // the check of every generated source need not make again.
    std::unordered_set<std::string> m_MadeSources;
    // What earlier builds made of the unused generated sources (null: nothing known).
    const GeneratedSourceChecks* m_GeneratedChecks = nullptr;
    std::vector<NamedShaderSource> m_ShaderSources;
    bool m_ShaderSourcesKnown = false;
    std::vector<AssetRecord*> m_Assets;
    std::unordered_map<std::string, AssetRecord*> m_AssetsByKey;
    std::vector<AssetRecord*> m_PendingAssets;
    size_t m_Pending = 0;
    std::vector<OutFile*> m_Files;
    std::vector<std::vector<SourceObject*>*> m_RootLists;
    std::vector<const std::vector<SourceObject*>*> m_SceneRoots;
    std::vector<std::pair<ScriptingClassPtr, int64_t> > m_Scripts;
    OutFile* m_ScriptFile = nullptr;
    OutFile* m_SharedFile = nullptr;
    OutFile* m_Current = nullptr;
    // The asset EmitAsset is writing, and what the current scene's level names of assets directly.
    AssetRecord* m_EmittingAsset = nullptr;
    std::vector<std::pair<AssetRecord*, int64_t> > m_LevelUses;
    const Scope* m_CurrentScope = nullptr;
};
}
