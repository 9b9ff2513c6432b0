/*
 * Turns the text references found in scene and prefab sources into file and path IDs, and keeps
 * track of what a level needs from other files. Resolve splits a text into a path and a label,
 * passes asset paths on, and looks up the rest in m_CurrentScope, which the emitting code has to
 * set beforehand together with m_Current. Uses noted on the way are stored with the asset being
 * emitted or with the current level. Once a scene's assets are emitted, those stored uses are
 * followed from asset to asset to complete the preload list.
 */
#include "Tools/DataBuilder/SourceCompiler.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "Game/Names/GameNames.h"
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/GeneratedAssets.h"
#include "Tools/DataBuilder/SoundSource.h"
#include "Tools/DataBuilder/MaterialSource.h"
#include "Tools/DataBuilder/MeshSource.h"
#include "Tools/DataBuilder/TextTableSource.h"
#include "Tools/DataBuilder/TypeTreeJson.h"
#include "Tools/DataBuilder/UniqueMembers.h"

namespace ContentBuild
{
void SourceCompiler::NoteUse(OutFile& target, int64_t id)
{
    // What a level refers to in another file goes into its scene's preload data.
    if (m_Current == nullptr || strncmp(m_Current->name.c_str(), "level", 5) != 0 || &target == m_Current)
        return;
    // The list is searched before appending, so it holds a pair once and keeps the order of first
    // use, in which the preload data is later written.
    for (const auto& entry : m_Current->preload)
        if (entry.first == &target && entry.second == id)
            return;
    m_Current->preload.push_back(std::make_pair(&target, id));
}

void SourceCompiler::NoteAssetUse(AssetRecord& target, int64_t id)
{
    // The asset being emitted comes before the level: its needs stay with its record, so a later
    // scene that reaches the same asset can follow them again. With neither at hand the use is
    // dropped.
    std::vector<std::pair<AssetRecord*, int64_t> >* uses = nullptr;
    if (m_EmittingAsset != nullptr)
        uses = &m_EmittingAsset->uses;
    else if (m_Current != nullptr && strncmp(m_Current->name.c_str(), "level", 5) == 0)
        uses = &m_LevelUses;
    if (uses == nullptr || &target == m_EmittingAsset)
        return;
    const std::pair<AssetRecord*, int64_t> use(&target, id);
    if (std::find(uses->begin(), uses->end(), use) == uses->end())
        uses->push_back(use);
}

void SourceCompiler::AddReachedAssetsToPreload(OutFile& level, const OutFile& shared)
{
    // A material binds only the textures already in memory when it is read, and the loader reads
    // whole only the scene's own two files: whatever an asset of another file needs must be in
    // the preload data too, or a material another scene's file holds draws without its textures.
    std::vector<AssetRecord*> reached;
    // Ends the walk when assets use each other in a circle, as an asset enters the list once.
    std::unordered_set<const AssetRecord*> seen;
    const auto reach = [&](AssetRecord* asset) {
        if (seen.insert(asset).second)
            reached.push_back(asset);
    };
    for (const auto& [asset, id] : m_LevelUses)
        reach(asset);
    for (AssetRecord* asset : m_Assets)
        if (asset->file == &shared)
            reach(asset);
    // NoteUse writes to m_Current and ignores anything but a level, so the level is made current
    // for the walk and the former file is put back afterwards.
    OutFile* const saved = m_Current;
    m_Current = &level;
    // The list grows while it is walked, so the loop goes by index and reads the size anew;
    // push_back could invalidate an iterator.
    for (size_t i = 0; i < reached.size(); ++i)
        for (const auto& [target, id] : reached[i]->uses)
        {
            // A target in the scene's own two files needs no entry, but it is still followed
            // below, since it may use assets of other files.
            if (target->file != &shared && target->file != &level)
                NoteUse(*target->file, id);
            reach(target);
        }
    m_Current = saved;
}

// A class gets its ID on first request and keeps it. The use is noted for a known class too,
// because a script first met in one scene must also enter the preload data of the next.
int64_t SourceCompiler::ScriptID(ScriptingClassPtr klass)
{
    for (const auto& [script, id] : m_Scripts)
        if (script == klass)
        {
            NoteUse(*m_ScriptFile, id);
            return id;
        }
    const int64_t id = m_ScriptFile->nextID++;
    m_Scripts.push_back(std::make_pair(klass, id));
    NoteUse(*m_ScriptFile, id);
    return id;
}

bool SourceCompiler::Resolve(const char* text, const core::string& className, const core::string& fieldPath, int32_t& fileID, int64_t& pathID,
             core::string& error)
{
    core::string path(text);
    core::string label;
    // "Player/Gun:Light" gives the path "Player/Gun" and the label "Light"; without a colon the
    // label stays empty.
    const size_t colon = path.rfind(':');
    if (colon != core::string::npos)
    {
        label = core::string(text + colon + 1);
        path.resize(colon);
    }
    const fs::path asAsset(path.c_str());
    if (path.find('#') != core::string::npos || asAsset.has_extension())
        return ResolveAsset(path, label, className, fieldPath, fileID, pathID, error);
    SourceObject* object = FindInScope(*m_CurrentScope, path);
    if (object == nullptr)
    {
        error = Format("%s: \"%s\" resolves to nothing in %s", fieldPath.c_str(), text, m_CurrentScope->source.c_str());
        return false;
    }
    int64_t id = 0;
    if (!SelectTarget(*object, label, className, id))
    {
        if (label.empty())
            error = Format("%s: \"%s\" has nothing of class %s", fieldPath.c_str(), text, EngineClassOf(className).c_str());
        else
            error = Format("%s: \"%s\" has no component %s that the field can hold (%s)", fieldPath.c_str(), text, label.c_str(),
                           EngineClassOf(className).c_str());
        return false;
    }
    fileID = 0;
    pathID = id;
    return true;
}

SourceObject* SourceCompiler::FindInScope(const Scope& scope, const core::string& path)
{
    const size_t slash = path.find('/');
    const core::string first(path.c_str(), slash == core::string::npos ? path.size() : slash);
    const core::string rest(slash == core::string::npos ? "" : path.c_str() + slash + 1);
    SourceObject* root = nullptr;
    // A prefab's scope compares with the stored rootName, since the instance may have renamed the
    // root object itself.
    if (scope.root != nullptr)
        root = first == scope.rootName ? const_cast<SourceObject*>(scope.root) : nullptr;
    else if (scope.roots != nullptr)
    {
        bool ambiguous = false;
        root = FindChild(*scope.roots, first, ambiguous);
        if (ambiguous)
            return nullptr;
    }
    if (root == nullptr || rest.empty())
        return root;
    return FindBelow(root, rest);
}

bool SourceCompiler::Accepts(const core::string& className, const RTTI* type, ScriptingClassPtr script)
{
    if (className.size() > 1 && className[0] == '$')
    {
        // A script class: a behaviour whose script is it or derives from it.
        if (script == nullptr)
            return false;
        for (ScriptingClassPtr klass = script; klass != nullptr; klass = GetScriptingClassParent(klass))
            if (strcmp(GetScriptingClassName(klass), className.c_str() + 1) == 0)
                return true;
        return false;
    }
    const RTTI* wanted = FindTypeByName(className.c_str());
    return wanted != nullptr && type->IsDerivedFrom(*wanted);
}

// Candidates are tried in a fixed order: game object, transform, then components as listed in the
// source. An unlabelled reference whose class fits several of them takes the first.
bool SourceCompiler::SelectTarget(SourceObject& object, const core::string& label, const core::string& givenClass, int64_t& id)
{
    const core::string className = EngineClassOf(givenClass);
    if (label.empty() && Accepts(className, GameObject::GetTypeStatic(), nullptr))
        return id = object.gameObjectID, true;
    if ((label.empty() || label == "Transform") && Accepts(className, Transform::GetTypeStatic(), nullptr))
        return id = object.transformID, true;
    for (const SourceComponent& component : object.components)
        if ((label.empty() || component.label == label) && Accepts(className, component.type, component.script))
            return id = component.id, true;
    return false;
}

// A '$' name that the engine knows as a type loses the '$' and is matched by type; others keep it
// and are matched against script classes.
core::string SourceCompiler::EngineClassOf(const core::string& className)
{
    if (className.size() > 1 && className[0] == '$' && FindTypeByName(className.c_str() + 1) != nullptr)
        return core::string(className.c_str() + 1);
    return className;
}
}
