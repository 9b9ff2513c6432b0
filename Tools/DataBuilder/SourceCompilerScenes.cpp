/*
 * Compiles scene sources into the JSON records of a level file and its shared assets file. A scene
 * is parsed into a tree of objects, with prefabs expanded in place as ordinary subtrees; then the
 * whole tree gets its IDs, and only after that are records emitted, so a field can refer to an
 * object that comes later. Component fields stay fragments of the parsed JSON, paired with the
 * scope they were written in, which decides where their paths are looked up and which source an
 * error names. Emission also queues field checks, which CheckFields runs separately.
 */
#include "Tools/DataBuilder/SourceCompiler.h"
#include "Tools/DataBuilder/BuildMemory.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <vector>
#include "Game/Names/GameNames.h"
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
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
#include "Tools/DataBuilder/ScriptEnumNames.h"
#include "Tools/DataBuilder/TypeTreeJson.h"
#include "Tools/DataBuilder/UniqueMembers.h"

namespace ContentBuild
{
// Parents, children and scopes hold bare pointers, so the record is entered in m_Objects at once.
// A parse that fails halfway can therefore just return null without deleting what it has built.
SourceObject* SourceCompiler::NewObject()
{
    SourceObject* object = ZELKO_NEW(SourceObject, kMemBuildRecords)();
    m_Objects.push_back(object);
    return object;
}

// Fragments keep a pointer to their scope until emission, long after the parsing function has
// returned, so scopes are held in a list as well.
Scope* SourceCompiler::NewScope()
{
    Scope* scope = ZELKO_NEW(Scope, kMemBuildRecords)();
    m_Scopes.push_back(scope);
    return scope;
}

// The result and "known" answer two questions. False means the value was refused and reported;
// true with "known" false means the key is no object property, and the caller decides whether it
// is something else or an error.
bool SourceCompiler::ApplyObjectProperty(SourceObject& object, const char* key, const JSONValue& value, const core::string& source,
                         const core::string& where, bool& known)
{
    known = true;
    if (strcmp(key, "name") == 0)
    {
        // '/' separates the objects of a path and ':' splits off a component's label, so a name
        // holding either could not be addressed by a reference or an override.
        if (!value.IsString() || value.GetStringLength() == 0 || strchr(value.GetString(), '/') != nullptr ||
            strchr(value.GetString(), ':') != nullptr)
            return Fail(source, Format("%s: \"name\" must be a non-empty string without '/' or ':'", where.c_str()));
        object.name = value.GetString();
    }
    else if (strcmp(key, "tag") == 0)
    {
        if (!value.IsString() || !TagID(value.GetString(), object.tag))
            return Fail(source, Format("%s: \"tag\": no tag is named %s (tags come from the game's names table)", where.c_str(),
                                       value.IsString() ? value.GetString() : "so"));
    }
    else if (strcmp(key, "layer") == 0)
    {
        // A number that is too large fails this test and then the next one, as it is no string,
        // and so ends in the error.
        if (value.IsUint() && value.GetUint() < uint32_t(TagManager::kLayerCount))
            object.layer = value.GetUint();
        else if (!value.IsString() || !LayerIndex(value.GetString(), object.layer))
            return Fail(source, Format("%s: \"layer\" must be a layer's name or an index from 0 to 31", where.c_str()));
    }
    else if (strcmp(key, "active") == 0)
    {
        if (!value.IsBool())
            return Fail(source, Format("%s: \"active\": expected true or false", where.c_str()));
        object.active = value.GetBool();
    }
    else if (strcmp(key, "position") == 0 || strcmp(key, "rotation") == 0 || strcmp(key, "scale") == 0)
    {
        // The first letter is enough here because the condition above lets just these three keys
        // in. The reference to the array makes ReadVector write straight into the object.
        float(&target)[3] = key[0] == 'p' ? object.position : key[0] == 'r' ? object.rotation : object.scale;
        if (!ReadVector(value, target))
            return Fail(source, Format("%s: \"%s\" must be an array of three numbers", where.c_str(), key));
    }
    else
        known = false;
    return true;
}

bool SourceCompiler::ParseComponent(const JSONValue& value, const Scope* scope, const core::string& where, SourceComponent& component)
{
    if (!value.IsObject())
        return Fail(scope->source, Format("%s: a component must be an object", where.c_str()));
    // Held back until the loop is done, so the "fields" fragment comes after the "enabled" one
    // whatever their order in the source.
    const JSONValue* fields = nullptr;
    for (JSONValue::ConstMemberIterator m = value.MemberBegin(); m != value.MemberEnd(); ++m)
    {
        const char* key = m->name.GetString();
        if (strcmp(key, "class") == 0 || strcmp(key, "script") == 0)
        {
            if (!m->value.IsString())
                return Fail(scope->source, Format("%s: \"%s\" must be a string", where.c_str(), key));
            component.label = m->value.GetString();
            if (key[0] == 's')
            {
                component.type = MonoBehaviour::GetTypeStatic();
                component.script = FindBehaviourScriptClass(m->value.GetString());
                if (component.script == nullptr)
                    return Fail(scope->source, Format("%s: no behaviour script is named \"%s\"", where.c_str(), m->value.GetString()));
                // The label is taken from the class that was found, not from the source's
                // spelling; references and overrides compare with this name.
                component.label = GetScriptingClassName(component.script);
            }
            else
            {
                // EmitObject writes a transform for the object by itself, so one listed here would
                // be a second, and a bare MonoBehaviour would have no script to take its layout
                // from.
                component.type = FindTypeByName(m->value.GetString());
                if (component.type == nullptr || !component.type->IsDerivedFrom(*Zelko::Component::GetTypeStatic()) ||
                    component.type == Transform::GetTypeStatic() || component.type == MonoBehaviour::GetTypeStatic())
                    return Fail(scope->source, Format("%s: \"%s\" is no component class a source can add (behaviours are "
                                                      "given by \"script\", the transform by the object's own members)",
                                                      where.c_str(), m->value.GetString()));
            }
        }
        else if (strcmp(key, "fields") == 0)
        {
            if (!m->value.IsObject())
                return Fail(scope->source, Format("%s: \"fields\" must be an object", where.c_str()));
            fields = &m->value;
        }
        else if (strcmp(key, "enabled") == 0)
        {
            if (!m->value.IsBool())
                return Fail(scope->source, Format("%s: \"enabled\": expected true or false", where.c_str()));
            // Kept as a fragment of its own so an override can still change it.
            JSONDocument* holder = NewBuildDocument();
            // The fragment below only points at this small document, so it has to be kept until
            // the component is emitted.
            m_Documents.push_back(holder);
            holder->SetObject();
            holder->AddMember("m_Enabled", JSONValue(m->value.GetBool()), holder->GetAllocator());
            component.fragments.push_back(Fragment{holder, scope});
        }
        else
            return Fail(scope->source, Format("%s: unknown member \"%s\" (a component has \"class\" or \"script\", "
                                              "\"enabled\" and \"fields\")", where.c_str(), key));
    }
    if (component.type == nullptr)
        return Fail(scope->source, Format("%s: a component needs \"class\" or \"script\"", where.c_str()));
    // EmitObject uses the layout without testing it for null and relies on this check.
    if (m_Layouts.Of(component.type, component.script) == nullptr)
        return Fail(scope->source, Format("%s: the class \"%s\" gives no stored layout", where.c_str(), component.label.c_str()));
    if (fields != nullptr)
        component.fragments.push_back(Fragment{fields, scope});
    return true;
}

// Builds one object with its subtree, or returns null once the error has been reported. The parent
// path is empty for a scene's root and for a prefab's root, and serves messages only.
SourceObject* SourceCompiler::ParseObject(const JSONValue& value, const Scope* scope, const core::string& parentPath, int depth)
{
    // Depth grows by one for a child and by one for a prefab's root. Two prefabs that place each
    // other thus reach 65 and are refused instead of recursing until the stack runs out.
    if (depth > 64)
    {
        Fail(scope->source, Format("%s: the hierarchy is nested too deep (prefabs that place each other?)", parentPath.c_str()));
        return nullptr;
    }
    if (!value.IsObject())
    {
        Fail(scope->source, Format("%s: a game object must be an object", parentPath.empty() ? "objects" : parentPath.c_str()));
        return nullptr;
    }
    if (value.HasMember("prefab"))
        return PlacePrefab(value, scope, parentPath, depth);
    if (!value.HasMember("name"))
    {
        Fail(scope->source, Format("%s: a game object needs a \"name\"", parentPath.empty() ? "objects" : parentPath.c_str()));
        return nullptr;
    }
    SourceObject* object = NewObject();
    // The name is applied ahead of the other members, so their messages can show the full path
    // wherever "name" stands in the source. The loop below meets it again and sets the same value.
    bool known = false;
    if (!ApplyObjectProperty(*object, "name", value["name"], scope->source, parentPath, known))
        return nullptr;
    const core::string where = parentPath.empty() ? object->name : parentPath + "/" + object->name;
    for (JSONValue::ConstMemberIterator m = value.MemberBegin(); m != value.MemberEnd(); ++m)
    {
        const char* key = m->name.GetString();
        if (!ApplyObjectProperty(*object, key, m->value, scope->source, where, known))
            return nullptr;
        if (known)
            continue;
        if (strcmp(key, "components") == 0)
        {
            if (!m->value.IsArray())
            {
                Fail(scope->source, Format("%s: \"components\" must be an array", where.c_str()));
                return nullptr;
            }
            for (rapidjson::SizeType i = 0; i < m->value.Size(); ++i)
            {
                // The component is filled in place at the end of the vector. The reference stays
                // valid because ParseComponent adds nothing to this list.
                object->components.emplace_back();
                if (!ParseComponent(m->value[i], scope, Format("%s: components[%u]", where.c_str(), i), object->components.back()))
                    return nullptr;
            }
        }
        else if (strcmp(key, "children") == 0)
        {
            if (!m->value.IsArray())
            {
                Fail(scope->source, Format("%s: \"children\" must be an array", where.c_str()));
                return nullptr;
            }
            for (rapidjson::SizeType i = 0; i < m->value.Size(); ++i)
            {
                SourceObject* child = ParseObject(m->value[i], scope, where, depth + 1);
                if (child == nullptr)
                    return nullptr;
                // Linked here for plain children and placed prefabs alike, as a prefab's root
                // comes back without knowing where it was placed.
                child->parent = object;
                object->children.push_back(child);
            }
        }
        else
        {
            Fail(scope->source, Format("%s: unknown member \"%s\" of a game object", where.c_str(), key));
            return nullptr;
        }
    }
    return object;
}

// Builds fresh objects and a fresh scope for each placement, even when the same prefab was placed
// before, so overriding one instance leaves the others as they were. A bad prefab path is reported
// against the source that named it, whereas errors inside the prefab name the prefab's own source.
SourceObject* SourceCompiler::InstantiatePrefab(const core::string& relative, const core::string& from, const core::string& where, int depth)
{
    std::error_code error;
    // A source already in m_Parsed needs no file on disk; for others the error code overload keeps
    // a failed lookup from throwing.
    if (!EndsWith(relative, ".prefab") || !IsContentPath(relative) ||
        (m_Parsed.count(relative.c_str()) == 0 && !fs::is_regular_file(m_Folder / relative.c_str(), error)))
    {
        Fail(from, Format("%s: \"%s\" names no prefab source", where.c_str(), relative.c_str()));
        return nullptr;
    }
    const JSONDocument* document = ParseDocument(relative);
    if (document == nullptr)
        return nullptr;
    Scope* scope = NewScope();
    scope->source = SourcePath(relative);
    for (JSONValue::ConstMemberIterator m = document->MemberBegin(); m != document->MemberEnd(); ++m)
        if (strcmp(m->name.GetString(), "root") != 0)
        {
            Fail(scope->source, Format("unknown member \"%s\" (a prefab source holds \"root\")", m->name.GetString()));
            return nullptr;
        }
    if (!document->HasMember("root"))
    {
        Fail(scope->source, "a prefab source holds one game object under \"root\"");
        return nullptr;
    }
    SourceObject* root = ParseObject((*document)["root"], scope, core::string(), depth + 1);
    if (root == nullptr)
        return nullptr;
    // The scope is completed only after parsing, which suffices because references are resolved
    // during emission. The name is stored before PlacePrefab applies the instance's own: if the
    // root "Gun" is placed as "Gun2", fields in the prefab still find "Gun/Barrel".
    scope->root = root;
    scope->rootName = root->name;
    return root;
}

// Applies the instance's own members to the prefab's root first and the overrides after them. An
// override key is a path with an optional label: "Arm/Hand" changes that object's properties,
// "Arm/Hand:Light" the fields of its component "Light", and ":Light" a component of the root.
SourceObject* SourceCompiler::PlacePrefab(const JSONValue& value, const Scope* scope, const core::string& parentPath, int depth)
{
    const core::string at = parentPath.empty() ? core::string("objects") : parentPath;
    const JSONValue& prefab = value["prefab"];
    if (!prefab.IsString())
    {
        Fail(scope->source, Format("%s: \"prefab\" must be a prefab's source path", at.c_str()));
        return nullptr;
    }
    SourceObject* root = InstantiatePrefab(core::string(prefab.GetString()), scope->source, at, depth);
    if (root == nullptr)
        return nullptr;
    // Messages use the prefab's own name until the instance's members are applied. The path is
    // built again after the loop, since "name" may have changed it.
    core::string where = parentPath.empty() ? root->name : parentPath + "/" + root->name;
    bool known = false;
    for (JSONValue::ConstMemberIterator m = value.MemberBegin(); m != value.MemberEnd(); ++m)
    {
        const char* key = m->name.GetString();
        if (strcmp(key, "prefab") == 0 || strcmp(key, "overrides") == 0)
            continue;
        if (!ApplyObjectProperty(*root, key, m->value, scope->source, where, known))
            return nullptr;
        if (!known)
        {
            Fail(scope->source, Format("%s: unknown member \"%s\" of a prefab instance", where.c_str(), key));
            return nullptr;
        }
    }
    where = parentPath.empty() ? root->name : parentPath + "/" + root->name;
    if (!value.HasMember("overrides"))
        return root;
    const JSONValue& overrides = value["overrides"];
    if (!overrides.IsObject())
    {
        Fail(scope->source, Format("%s: \"overrides\" must be an object", where.c_str()));
        return nullptr;
    }
    for (JSONValue::ConstMemberIterator m = overrides.MemberBegin(); m != overrides.MemberEnd(); ++m)
    {
        const core::string key(m->name.GetString());
        const core::string place = Format("%s: overrides \"%s\"", where.c_str(), key.c_str());
        core::string path = key;
        core::string label;
        // The last colon is the separator. A key without one leaves the label empty and so
        // addresses the object itself.
        const size_t colon = key.rfind(':');
        if (colon != core::string::npos)
        {
            path = core::string(key.c_str(), colon);
            label = core::string(key.c_str() + colon + 1);
        }
        // The search starts among the root's children, so an override path leaves out the root's
        // name, unlike a reference, which begins with it.
        SourceObject* target = path.empty() || path == "." ? root : FindBelow(root, path);
        if (target == nullptr)
        {
            Fail(scope->source, Format("%s: the prefab holds no object \"%s\"", place.c_str(), path.c_str()));
            return nullptr;
        }
        if (!m->value.IsObject())
        {
            Fail(scope->source, Format("%s: an override must be an object", place.c_str()));
            return nullptr;
        }
        // A "name" given here takes effect at once, so override keys further down that pass
        // through this object must use the new name.
        if (label.empty())
        {
            for (JSONValue::ConstMemberIterator p = m->value.MemberBegin(); p != m->value.MemberEnd(); ++p)
            {
                if (!ApplyObjectProperty(*target, p->name.GetString(), p->value, scope->source, place, known))
                    return nullptr;
                if (!known)
                {
                    Fail(scope->source, Format("%s: \"%s\" is no object property (a component's fields are overridden "
                                               "under \"%s:<Component>\")", place.c_str(), p->name.GetString(), path.c_str()));
                    return nullptr;
                }
            }
            continue;
        }
        SourceComponent* component = FindComponent(*target, label);
        if (component == nullptr)
        {
            Fail(scope->source, Format("%s: the object has no component \"%s\"", place.c_str(), label.c_str()));
            return nullptr;
        }
        // Carries the scope of the placing source, so a path in the override is looked up there
        // and not inside the prefab. It points into the parsed JSON, which has to live until
        // emission. With nested prefabs the inner placement is finished first, so the outer one's
        // fragment lands behind it.
        component->fragments.push_back(Fragment{&m->value, scope});
    }
    return root;
}

// Goes through the whole list even after a match, so that a second object of the same name is
// noticed. The flag is raised but not cleared here, so callers start it at false.
SourceObject* SourceCompiler::FindChild(const std::vector<SourceObject*>& list, const core::string& name, bool& ambiguous)
{
    SourceObject* found = nullptr;
    for (SourceObject* object : list)
        if (object->name == name)
        {
            ambiguous = ambiguous || found != nullptr;
            found = object;
        }
    return found;
}

// Walks down one name at a time. For "Arm/Hand", of length 8, the first turn takes 0 to 3 and
// finds "Arm", the second takes 4 to 8 and finds "Hand", and start 9 ends the loop. Null means
// that a name is missing or that two siblings share it.
SourceObject* SourceCompiler::FindBelow(SourceObject* object, const core::string& path)
{
    size_t start = 0;
    // The test includes the length itself, so an empty path or a trailing slash leads to a search
    // for an empty name. No object can have one, and the result is null.
    while (object != nullptr && start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == core::string::npos)
            end = path.size();
        bool ambiguous = false;
        object = FindChild(object->children, core::string(path.c_str() + start, end - start), ambiguous);
        if (ambiguous)
            return nullptr;
        start = end + 1;
    }
    return object;
}

// Returns the first match, so of two components with the same label an override reaches the one
// listed first.
SourceComponent* SourceCompiler::FindComponent(SourceObject& object, const core::string& label)
{
    for (SourceComponent& component : object.components)
        if (component.label == label)
            return &component;
    return nullptr;
}

// Numbers depth first: the object, its transform, its components, then its children. With nextID
// at 10, an object with two components takes 10 to 13 and its first child starts at 14.
void SourceCompiler::AssignIDs(SourceObject& object, OutFile& file)
{
    object.gameObjectID = file.nextID++;
    object.transformID = file.nextID++;
    for (SourceComponent& component : object.components)
        component.id = file.nextID++;
    for (SourceObject* child : object.children)
        AssignIDs(*child, file);
}

// The index picks the source from m_Scenes and also numbers both outputs: index 2 gives "level2"
// and "sharedassets2.assets". False is returned at the first error.
bool SourceCompiler::CompileScene(size_t index)
{
    const core::string& relative = m_Scenes[index];
    const JSONDocument* document = ParseDocument(relative);
    if (document == nullptr)
        return false;
    Scope* scope = NewScope();
    scope->source = SourcePath(relative);
    // Unknown members are refused before anything is built, so a misspelt settings name is
    // reported instead of being ignored.
    for (JSONValue::ConstMemberIterator m = document->MemberBegin(); m != document->MemberEnd(); ++m)
        if (strcmp(m->name.GetString(), "objects") != 0 && strcmp(m->name.GetString(), "renderSettings") != 0 &&
            strcmp(m->name.GetString(), "lightmapSettings") != 0)
            return Fail(scope->source, Format("unknown member \"%s\" (a scene source holds \"objects\", \"renderSettings\" and "
                                              "\"lightmapSettings\")",
                                              m->name.GetString()));
    if (document->HasMember("renderSettings") && !(*document)["renderSettings"].IsObject())
        return Fail(scope->source, "\"renderSettings\" must be an object of the render settings' fields");
    if (document->HasMember("lightmapSettings") && !(*document)["lightmapSettings"].IsObject())
        return Fail(scope->source, "\"lightmapSettings\" must be an object of the lightmap settings' fields");
    if (!document->HasMember("objects") || !(*document)["objects"].IsArray())
        return Fail(scope->source, "\"objects\" must be an array of game objects");
    // Allocated on its own and kept in m_RootLists because the scope and m_SceneRoots go on
    // pointing to it after this call.
    std::vector<SourceObject*>* roots = ZELKO_NEW(std::vector<SourceObject*>, kMemBuildRecords)();
    m_RootLists.push_back(roots);
    scope->roots = roots;
    const JSONValue& objects = (*document)["objects"];
    for (rapidjson::SizeType i = 0; i < objects.Size(); ++i)
    {
        SourceObject* root = ParseObject(objects[i], scope, core::string(), 0);
        if (root == nullptr)
            return false;
        roots->push_back(root);
    }

    // NoteUse and NoteAssetUse recognise a level by the "level" prefix of this name; under another
    // name the uses of the scene's objects would not be noted. The files are created once the
    // whole tree has parsed.
    OutFile* level = NewFile(Format("level%zu", index).c_str(), scope->source);
    OutFile* shared = NewFile(Format("sharedassets%zu.assets", index).c_str(), scope->source);
    // The ID is set aside now because the preload record can be written only at the end, when its
    // list is complete.
    shared->nextID = 2; // 1 is its preload data
    m_SceneRoots.push_back(roots);
    m_SharedFile = shared;
    // All roots are numbered before the first is emitted: a field under the first root may name an
    // object under the second, whose ID must be set by then.
    for (SourceObject* root : *roots)
        AssignIDs(*root, *level);
    for (SourceObject* root : *roots)
        if (!EmitObject(*root, *level, root->name))
            return false;
    if (document->HasMember("renderSettings") &&
        !EmitSceneSettings((*document)["renderSettings"], RenderSettings::GetTypeStatic(), "renderSettings", *level, scope))
        return false;
    if (document->HasMember("lightmapSettings") &&
        !EmitSceneSettings((*document)["lightmapSettings"], LightmapSettings::GetTypeStatic(), "lightmapSettings", *level, scope))
        return false;
    // Assets first asked for by this scene live beside it; making one may ask for more.
    while (m_Pending < m_PendingAssets.size())
    {
        // The index moves on before the asset is emitted, so assets queued meanwhile are met in
        // later turns. It isn't reset here, so the next scene starts behind those already done.
        AssetRecord* asset = m_PendingAssets[m_Pending++];
        if (!EmitAsset(*asset))
            return false;
    }
    // The preload data lists what the scene needs outside its own file.
    AddReachedAssetsToPreload(*level, *shared);
    // These uses belong to this level alone; left in place, they would be followed for the next
    // scene and end up in its preload data.
    m_LevelUses.clear();
    JSONDocument& doc = *shared->document;
    JSONValue preload(rapidjson::kArrayType);
    // The record lives in the shared file, so the references are made from that file's side and
    // count through its externals, not the level's.
    for (const auto& [file, id] : level->preload)
        preload.PushBack(ReferenceValue(*shared, *file, id, doc.GetAllocator()), doc.GetAllocator());
    JSONValue fields(rapidjson::kObjectType);
    fields.AddMember("m_Assets", preload, doc.GetAllocator());
    InsertObject(*shared, 1, "PreloadData", nullptr, fields);
    return true;
}

// "from" must be the file the value is written into, since the file ID is an index into its
// externals. Building the value may add an entry to that list.
JSONValue SourceCompiler::ReferenceValue(OutFile& from, OutFile& to, int64_t id, JSONAllocator& allocator)
{
    JSONValue value(rapidjson::kObjectType);
    value.AddMember("m_FileID", JSONValue(FileIDOf(from, to)), allocator);
    value.AddMember("m_PathID", JSONValue(id), allocator);
    return value;
}

// Zero stands for the file itself, so externals count from 1. With two externals listed, the
// second gives 2, and a file not yet listed is appended and gives 3. Files are matched by name.
int32_t SourceCompiler::FileIDOf(OutFile& from, const OutFile& to)
{
    if (&from == &to)
        return 0;
    for (size_t i = 0; i < from.externals.size(); ++i)
        if (from.externals[i] == to.name)
            return int32_t(i + 1);
    from.externals.push_back(to.name);
    return int32_t(from.externals.size());
}

// Takes over "fields": rapidjson moves a value that is added and leaves the caller's empty, so it
// can't be used afterwards. It must have been built with this file's allocator, as the document
// keeps its memory. The class and script names are copied, so they may be temporary strings.
void SourceCompiler::InsertObject(OutFile& file, int64_t id, const char* className, const char* script, JSONValue& fields)
{
    JSONDocument& doc = *file.document;
    JSONValue entry(rapidjson::kObjectType);
    entry.AddMember("id", JSONValue(id), doc.GetAllocator());
    entry.AddMember("class", JSONValue(className, doc.GetAllocator()), doc.GetAllocator());
    if (script != nullptr)
        entry.AddMember("script", JSONValue(script, doc.GetAllocator()), doc.GetAllocator());
    entry.AddMember("fields", fields, doc.GetAllocator());
    doc["objects"].PushBack(entry, doc.GetAllocator());
}

// Writes the game object, its transform and its components, then descends into the children. It
// needs the IDs from AssignIDs for the entire tree, because parents list children that have no
// record yet.
bool SourceCompiler::EmitObject(SourceObject& object, OutFile& file, const core::string& path)
{
    m_Current = &file;
    JSONAllocator& allocator = file.document->GetAllocator();
    JSONValue components(rapidjson::kArrayType);
    auto pair = [&](int64_t id) {
        JSONValue entry(rapidjson::kObjectType);
        entry.AddMember("component", ReferenceValue(file, file, id, allocator), allocator);
        return entry;
    };
    // The transform isn't in object.components, so it is added by hand, ahead of the components
    // the source lists.
    components.PushBack(pair(object.transformID), allocator);
    for (const SourceComponent& component : object.components)
        components.PushBack(pair(component.id), allocator);
    JSONValue gameObject(rapidjson::kObjectType);
    gameObject.AddMember("m_Component", components, allocator);
    gameObject.AddMember("m_Layer", JSONValue(object.layer), allocator);
    gameObject.AddMember("m_Name", JSONValue(object.name.c_str(), allocator), allocator);
    gameObject.AddMember("m_Tag", JSONValue(object.tag), allocator);
    gameObject.AddMember("m_IsActive", JSONValue(object.active), allocator);
    InsertObject(file, object.gameObjectID, "GameObject", nullptr, gameObject);

    // Sources give Euler angles in degrees while the conversion is fed radians: 90 becomes about
    // 1.5708.
    const float toRadians = float(M_PI / 180.0);
    const Quaternionf rotation = EulerToQuaternion(Vector3f(object.rotation[0] * toRadians, object.rotation[1] * toRadians,
                                                            object.rotation[2] * toRadians));
    auto vector = [&](const float* v) {
        JSONValue value(rapidjson::kObjectType);
        value.AddMember("x", JSONValue(v[0]), allocator);
        value.AddMember("y", JSONValue(v[1]), allocator);
        value.AddMember("z", JSONValue(v[2]), allocator);
        return value;
    };
    JSONValue transform(rapidjson::kObjectType);
    transform.AddMember("m_GameObject", ReferenceValue(file, file, object.gameObjectID, allocator), allocator);
    JSONValue quaternion(rapidjson::kObjectType);
    quaternion.AddMember("x", JSONValue(rotation.x), allocator);
    quaternion.AddMember("y", JSONValue(rotation.y), allocator);
    quaternion.AddMember("z", JSONValue(rotation.z), allocator);
    quaternion.AddMember("w", JSONValue(rotation.w), allocator);
    transform.AddMember("m_LocalRotation", quaternion, allocator);
    transform.AddMember("m_LocalPosition", vector(object.position), allocator);
    transform.AddMember("m_LocalScale", vector(object.scale), allocator);
    JSONValue children(rapidjson::kArrayType);
    for (const SourceObject* child : object.children)
        children.PushBack(ReferenceValue(file, file, child->transformID, allocator), allocator);
    transform.AddMember("m_Children", children, allocator);
    // A root gets no "m_Father" member at all, not a reference to nothing.
    if (object.parent != nullptr)
        transform.AddMember("m_Father", ReferenceValue(file, file, object.parent->transformID, allocator), allocator);
    InsertObject(file, object.transformID, "Transform", nullptr, transform);

    for (const SourceComponent& component : object.components)
    {
        const ClassLayout* layout = m_Layouts.Of(component.type, component.script);
        const core::string where = path + ":" + component.label;
        JSONValue fields(rapidjson::kObjectType);
        fields.AddMember("m_GameObject", ReferenceValue(file, file, object.gameObjectID, allocator), allocator);
        // ScriptID also notes the use, so this line is what brings the script into the level's
        // preload data.
        if (component.script != nullptr)
            fields.AddMember("m_Script", ReferenceValue(file, *m_ScriptFile, ScriptID(component.script), allocator), allocator);
        // Fragments are merged in the order they were added: "enabled", "fields", then overrides
        // from the innermost placement to the outermost. Changing the order would change which of
        // them has the last word.
        for (const Fragment& fragment : component.fragments)
        {
            // A deep copy in this file's allocator. The resolvers work on it in place, and the
            // parsed prefab behind it may serve other instances, so the source must stay as it was
            // read.
            JSONValue copy(*fragment.fields, allocator);
            core::string error;
            m_Current = &file;
            // Set anew for each fragment, as an override was written in another source than the
            // prefab's fields, and the same path can mean different objects in the two.
            m_CurrentScope = fragment.scope;
            const NamedReferenceResolver resolve = [this](const char* text, const core::string& className,
                                                           const core::string& fieldPath, int32_t& fileID, int64_t& pathID,
                                                           core::string& message) {
                return Resolve(text, className, fieldPath, fileID, pathID, message);
            };
            if (!ResolveScriptEnumNames(component.script, copy, error) ||
                !ResolveNamedReferences(layout->tree, copy, allocator, resolve, error))
                return Fail(fragment.scope->source, Format("%s: %s", where.c_str(), error.c_str()));
            // Tested before the merge, so a source can't put another owner or script in place of
            // the references set above.
            if (copy.HasMember("m_GameObject") || copy.HasMember("m_Script"))
                return Fail(fragment.scope->source, Format("%s: m_GameObject and m_Script are set by the builder", where.c_str()));
            // Gets the fragment as written, not the copy, because the check looks for clip paths
            // as strings and the copy has already been through reference resolution.
            if (strcmp(component.type->className, "Animation") == 0 && !CheckAnimatedPaths(object, *fragment.fields, where))
                return false;
            MoveJsonMembers(fields, copy, allocator);
        }
        InsertObject(file, component.id, component.type->className,
                     component.script != nullptr ? component.label.c_str() : nullptr, fields);
        // The record isn't encoded here; the check only remembers where to find it and how to name
        // it in an error.
        FieldCheck check;
        check.layout = layout;
        // InsertObject appends, so the record just written is the last one, and its index stays
        // right as more follow.
        check.object = (*file.document)["objects"].Size() - 1;
        check.where = where;
        // The last fragment had the final say over the fields, so its source is named. A component
        // without fragments falls back to the source of the file.
        check.source = component.fragments.empty() ? file.source : component.fragments.back().scope->source;
        file.checks.push_back(check);
    }
    for (SourceObject* child : object.children)
        if (!EmitObject(*child, file, path + "/" + child->name))
            return false;
    return true;
}

bool SourceCompiler::CheckAnimatedPaths(SourceObject& object, const JSONValue& fields, const core::string& where)
{
    // The clips an Animation lists move objects below it by path; a path that names none would
    // animate nothing in the game, so the clip's source is refused.
    auto check = [&](const JSONValue& listed) {
        // Entries that are no ".anim" string pass, and so does a clip that can't be parsed or has
        // no curves array: this check judges nothing but paths.
        if (!listed.IsString() || !EndsWith(core::string(listed.GetString()), ".anim"))
            return true;
        const core::string clipPath(listed.GetString());
        const JSONDocument* clip = ParseDocument(clipPath);
        if (clip == nullptr || !clip->IsObject() || !clip->HasMember("curves") || !(*clip)["curves"].IsArray())
            return true;
        const JSONValue& curves = (*clip)["curves"];
        for (rapidjson::SizeType i = 0; i < curves.Size(); ++i)
        {
            const JSONValue& curve = curves[i];
            if (!curve.IsObject() || !curve.HasMember("path") || !curve["path"].IsString())
                continue;
            const core::string path(curve["path"].GetString());
            // An empty path is let through before the lookup, because FindBelow would search for a
            // child without a name. A path through two siblings of the same name is refused like a
            // missing one, as FindBelow gives null for both.
            if (path.empty() || FindBelow(&object, path) != nullptr)
                continue;
            const char* property = curve.HasMember("property") && curve["property"].IsString() ? curve["property"].GetString() : "";
            return Fail(SourcePath(clipPath), Format("curve %u (\"%s\" %s): the path names no object below %s, whose Animation lists the clip",
                                                     unsigned(i), path.c_str(), property, where.c_str()));
        }
        return true;
    };
    // The single clip and the list are checked separately, since a component may give either, both
    // or neither. The first bad curve ends the check.
    if (fields.HasMember("m_Animation") && !check(fields["m_Animation"]))
        return false;
    if (fields.HasMember("m_Animations") && fields["m_Animations"].IsArray())
        for (const JSONValue& listed : fields["m_Animations"].GetArray())
            if (!check(listed))
                return false;
    return true;
}

bool SourceCompiler::EmitSceneSettings(const JSONValue& given, const RTTI* type, const char* member, OutFile& file, Scope* scope)
{
    // A level manager of the scene (the render settings of slot 24, the lightmap settings of slot
    // 25), its fields by their stored names; references name assets and the scene's objects as
    // component fields do.
    const ClassLayout* layout = m_Layouts.Of(type, nullptr);
    // Settings don't pass through ParseComponent, which tests this for components, so the layout
    // is tested here before its tree is used.
    if (layout == nullptr)
        return Fail(scope->source, Format("%s: the %s class has no stored layout", member, type->className));
    JSONAllocator& allocator = file.document->GetAllocator();
    // Copied into the level's allocator, since references are replaced in place and InsertObject
    // then hands the memory to the level's document.
    JSONValue fields(given, allocator);
    core::string error;
    m_Current = &file;
    m_CurrentScope = scope;
    const NamedReferenceResolver resolve = [this](const char* text, const core::string& className, const core::string& fieldPath,
                                                   int32_t& fileID, int64_t& pathID, core::string& message) {
        return Resolve(text, className, fieldPath, fileID, pathID, message);
    };
    if (!ResolveNamedReferences(layout->tree, fields, allocator, resolve, error))
        return Fail(scope->source, Format("%s: %s", member, error.c_str()));
    // The ID follows those of the scene's objects: with nextID at 41, render settings take 41 and
    // lightmap settings, if given as well, 42.
    InsertObject(file, file.nextID++, type->className, nullptr, fields);
    FieldCheck check;
    check.layout = layout;
    check.object = (*file.document)["objects"].Size() - 1;
    check.where = member;
    check.source = scope->source;
    file.checks.push_back(check);
    return true;
}

// Encodes the queued records as a trial. The bytes and references are thrown away; what counts is
// whether encoding succeeds, and the first failure is reported with the place and source
// remembered at emission.
bool SourceCompiler::CheckFields(OutFile& file)
{
    const JSONValue& objects = (*file.document)["objects"];
    for (const FieldCheck& check : file.checks)
    {
        core::string error;
        JSONDocument probe;
        // The defaults are copied so that members the source left out have a value, and so that
        // merging doesn't alter the layout for the next record that uses it.
        probe.CopyFrom(check.layout->defaults, probe.GetAllocator());
        MergeJsonMembers(probe, objects[rapidjson::SizeType(check.object)]["fields"], probe.GetAllocator());
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        dynamic_array<EncodedReference> references(kMemTempAlloc);
        if (!EncodeStoredData(check.layout->tree, probe, bytes, references, error))
            return Fail(check.source, Format("%s: %s", check.where.c_str(), error.c_str()));
    }
    return true;
}

bool SourceCompiler::AddSceneGIFolders(dynamic_array<CompiledFile>& out)
{
    for (const core::string& scene : m_Scenes)
    {
        // "Scenes/A.scene" is stored as "Assets/Scenes/A.zelko", whose GI folder is "Assets/Scenes/GI/A".
        const fs::path source(scene.c_str());
        const fs::path folder = m_Folder / source.parent_path() / "GI" / source.stem();
        std::error_code error;
        // A scene without such a folder simply adds nothing, and neither does a folder whose state
        // can't be read.
        if (!fs::is_directory(folder, error))
            continue;
        std::vector<fs::path> files;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file(error))
                files.push_back(it->path());
        // An error ends the walk early, just as reaching the end does, so it is tested here;
        // otherwise a partial list would pass for the full one.
        if (error)
            return Fail(core::string(folder.c_str()), Format("can't be listed (%s)", error.message().c_str()));
        // Directory iteration has no specified order, so sorting keeps the order of the output the
        // same from one build to the next.
        std::sort(files.begin(), files.end());
        const fs::path stored = fs::path("Assets") / source.parent_path() / "GI" / source.stem();
        for (const fs::path& file : files)
        {
            core::string bytes;
            if (!ReadText(file, bytes))
                return Fail(core::string(file.c_str()), "can't be read");
            // The path below the GI folder is kept: for "Scenes/A.scene", a file "x/b.bin" in its
            // folder is stored as "Assets/Scenes/GI/A/x/b.bin", with forward slashes on any
            // platform.
            out.push_back(CompiledFile{core::string((stored / fs::relative(file, folder)).generic_string().c_str()), core::string(file.c_str()), nullptr});
            // The bytes are copied into the entry just added because the read buffer ends with
            // this turn. The length comes from size(), so a zero byte inside doesn't cut it short.
            out.back().bytes.assign(reinterpret_cast<const uint8_t*>(bytes.data()), reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
        }
    }
    return true;
}
} // namespace ContentBuild
