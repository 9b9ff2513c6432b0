/*
 * Turns the source paths that fields name into object ids, and later writes the object behind each
 * id. ResolveAsset makes a record the first time a source is named, gives it an id in the shared
 * file and queues it; EmitAsset then writes a queued record through the writer its kind or
 * extension selects. Many writers call ResolveAsset for references of their own, so writing one
 * asset can queue further ones. They share m_Current, the file that references are numbered from,
 * m_EmittingAsset, which uses are charged to, and m_CurrentScope, which is put back after a prefab
 * is made. The shared file and the script file must exist before references are resolved or
 * behaviours written.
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
#include "Tools/DataBuilder/AvatarSource.h"
#include "Tools/DataBuilder/ClipSource.h"
#include "Tools/DataBuilder/ControllerSource.h"
#include "Tools/DataBuilder/GeneratedAssets.h"
#include "Tools/DataBuilder/LightProbesSource.h"
#include "Tools/DataBuilder/SoundSource.h"
#include "Tools/DataBuilder/MaterialSource.h"
#include "Tools/DataBuilder/MeshSource.h"
#include "Tools/DataBuilder/ResourceFile.h"
#include "Tools/DataBuilder/TextTableSource.h"
#include "Tools/DataBuilder/TypeTreeJson.h"
#include "Tools/DataBuilder/UniqueMembers.h"

namespace ContentBuild
{
// Entries a row leaves out of extensions or holders are null, so loops over them test for null
// first. The holders are compared with the class name EngineClassOf returns, by exact spelling and
// with no look at base classes, so each base class that may hold the asset has to be listed. A new
// kind needs its row here and the larger array size here and in the class.
const GeneratedAssetRow SourceCompiler::s_GeneratedAssetRows[7] = {
    {GeneratedAssetKind::Skin, {".guiskin"}, "a GUI skin", {"$GUISkin", "$ScriptableObject", "MonoBehaviour", "Object"}, &SourceCompiler::EmitSkin},
    {GeneratedAssetKind::Texture, {".texture", ".png"}, "a Texture2D", {"Texture2D", "Texture", "Object", "NamedObject", "EditorExtension"},
     &SourceCompiler::EmitTexture},
    {GeneratedAssetKind::Shader, {".shader"}, "a Shader", {"Shader", "Object", "NamedObject", "EditorExtension"}, &SourceCompiler::EmitShader},
    {GeneratedAssetKind::Sound, {".sound"}, "an AudioClip", {"AudioClip", "SampleClip", "Object", "NamedObject", "EditorExtension"},
     &SourceCompiler::EmitSound},
    {GeneratedAssetKind::Font, {".font"}, "a Font", {"Font", "Object", "NamedObject", "EditorExtension"}, &SourceCompiler::EmitFont},
    {GeneratedAssetKind::Mesh, {".mesh"}, "a Mesh", {"Mesh", "Object", "NamedObject", "EditorExtension"}, &SourceCompiler::EmitMesh},
    {GeneratedAssetKind::LightProbes, {".lightprobes"}, "a LightProbes", {"LightProbes", "Object", "NamedObject", "EditorExtension"},
     &SourceCompiler::EmitLightProbes},
};

const GeneratedAssetRow* SourceCompiler::GeneratedRowOf(GeneratedAssetKind kind)
{
    for (const GeneratedAssetRow& row : s_GeneratedAssetRows)
        if (row.kind == kind)
            return &row;
    // No row carries None, so prefabs, texts and assets known by extension get null here.
    // ResolveAsset and EmitAsset rely on that to fall through to their other branches.
    return nullptr;
}

GeneratedAssetKind SourceCompiler::GeneratedKindOfSource(const core::string& file)
{
    // The extension is compared with the end of the whole string, so a path with a "#part" behind
    // it would match nothing. "UI/Main.guiskin" gives Skin, and both "a.texture" and "a.png" give
    // Texture.
    for (const GeneratedAssetRow& row : s_GeneratedAssetRows)
        for (const char* extension : row.extensions)
            if (extension != nullptr && EndsWith(file, extension))
                return row.kind;
    return GeneratedAssetKind::None;
}

AssetRecord* SourceCompiler::FindAsset(const core::string& key)
{
    // The key is the path as the field spells it, with any "#part". "a.table#table0" and
    // "a.table#long0" are therefore two records with two ids, though they come from one source.
    auto found = m_AssetsByKey.find(key.c_str());
    return found != m_AssetsByKey.end() ? found->second : nullptr;
}

// Checks the source, finds or makes its record, checks that the field's class can hold it, and
// only then notes the use and gives the reference out. m_Current must already be the file that
// holds the field, because fileID is counted from it. The first naming of a prefab also needs a
// current scope, whose source is passed on to InstantiatePrefab. On false, error is set and fileID
// and pathID are left as they were.
bool SourceCompiler::ResolveAsset(const core::string& path, const core::string& label, const core::string& givenClass, const core::string& fieldPath,
                  int32_t& fileID, int64_t& pathID, core::string& error)
{
    const core::string className = EngineClassOf(givenClass);
    // Splits "Texts/ui.table#long1" at index 14 into the file "Texts/ui.table" and, further down,
    // the part "long1". Without a '#' the whole path is the file.
    const size_t hash = path.find('#');
    const core::string file(path.c_str(), hash == core::string::npos ? path.size() : hash);
    std::error_code ignored;
    // An asset recorded already was found on disk when it was first named.
    AssetRecord* asset = FindAsset(path);
    // IsContentPath is asked first, so the disk is not touched for a path it refuses. The
    // error_code overload makes a missing file an ordinary false instead of an exception.
    if (asset == nullptr && (!IsContentPath(file) || !fs::is_regular_file(m_Folder / file.c_str(), ignored)))
    {
        error = Format("%s: \"%s\" names no asset source", fieldPath.c_str(), path.c_str());
        return false;
    }
    if (asset == nullptr)
    {
        // A '#' is allowed for text tables alone, and a table must have one: it holds several
        // texts, so its bare path would not say which is meant. Every other kind is recognised
        // only when the path has no part.
        const bool text = hash == core::string::npos && (EndsWith(file, ".txt") || EndsWith(file, ".xml"));
        const bool table = EndsWith(file, ".table") && hash != core::string::npos;
        const bool prefab = EndsWith(file, ".prefab") && hash == core::string::npos;
        const bool material = FieldAssetClass(file) != nullptr && hash == core::string::npos;
        const GeneratedAssetKind generated = hash == core::string::npos ? GeneratedKindOfSource(file) : GeneratedAssetKind::None;
        if (!text && !table && !prefab && !material && generated == GeneratedAssetKind::None)
        {
            error = Format("%s: \"%s\" is no asset this build can write (text assets, text tables, physic materials, "
                           "materials, animation clips, avatars, animator controllers, GUI skins, textures, audio clips, meshes, shaders, fonts, light probes and prefabs)",
                           fieldPath.c_str(), path.c_str());
            return false;
        }
        if (table)
        {
            // AssetText picks the text from this part's first and last characters without checking
            // them again, so no other spelling may get past this point.
            const core::string part(path.c_str() + hash + 1);
            if (part != "table0" && part != "table1" && part != "long0" && part != "long1")
            {
                error = Format("%s: a text table gives \"#table0\", \"#table1\", \"#long0\" and \"#long1\", not \"#%s\"",
                               fieldPath.c_str(), part.c_str());
                return false;
            }
        }
        // The record is entered in the list and the map before anything else is done with it, and
        // the map's key is the full path. A later reference to the same path finds this record and
        // gets the same id, so each asset is stored once however many fields name it.
        asset = ZELKO_NEW(AssetRecord, kMemBuildRecords)();
        asset->key = path;
        m_Assets.push_back(asset);
        m_AssetsByKey.emplace(asset->key.c_str(), asset);
        asset->file = m_SharedFile;
        asset->kind = generated;
        if (prefab)
        {
            // Making the prefab may move the current scope to the prefab's own. It is put back
            // before the result is looked at, so that the caller's next references are looked up
            // in the caller's scope on either outcome.
            const Scope* saved = m_CurrentScope;
            asset->prefabRoot = InstantiatePrefab(file, saved->source, fieldPath, 0);
            m_CurrentScope = saved;
            if (asset->prefabRoot == nullptr)
            {
                error = Format("%s: the prefab \"%s\" can't be made", fieldPath.c_str(), path.c_str());
                return false;
            }
            // All objects of the prefab need ids now, not when it is written, because SelectTarget
            // below may return the id of a component. The record's own id is that of the root game
            // object.
            AssignIDs(*asset->prefabRoot, *asset->file);
            asset->id = asset->prefabRoot->gameObjectID;
        }
        else
            asset->id = asset->file->nextID++;
        // Only the id is fixed here; the object is written when EmitAsset reaches the record. This
        // is what lets two assets refer to each other: the second reference finds a record with an
        // id and does not need its stored form.
        m_PendingAssets.push_back(asset);
    }
    // The asset's own id is the answer unless it is a prefab. There SelectTarget replaces it with
    // the object, transform or component that the label or the field's class asks for.
    int64_t id = asset->id;
    if (asset->prefabRoot != nullptr)
    {
        if (!SelectTarget(*asset->prefabRoot, label, className, id))
        {
            error = Format("%s: the prefab \"%s\" has no %s", fieldPath.c_str(), path.c_str(),
                           label.empty() ? className.c_str() : label.c_str());
            return false;
        }
    }
    else if (const GeneratedAssetRow* row = GeneratedRowOf(asset->kind))
    {
        // These assets are single objects, so a label, which picks a component, is refused. A
        // ".png" fits a field of Texture2D or Texture; in a Mesh field it is refused with "is a
        // Texture2D, the field holds a Mesh".
        bool accepted = false;
        for (const char* holder : row->holders)
            accepted = accepted || (holder != nullptr && className == holder);
        if (!label.empty() || !accepted)
        {
            error = Format("%s: \"%s\" is %s, the field holds a %s", fieldPath.c_str(), path.c_str(), row->what, className.c_str());
            return false;
        }
    }
    else if (const char* assetClass = FieldAssetClass(file))
    {
        // A field of a base class takes the asset of any class derived from it (an Animator's
        // controller field holds the abstract runtime controller).
        const RTTI* fieldType = FindTypeByName(className.c_str());
        // Either lookup may give null, for instance when the field holds a class the type registry
        // does not know. Then derived is false and only the names compared below can still accept
        // the asset.
        const RTTI* assetType = FindTypeByName(assetClass);
        const bool derived = fieldType != nullptr && assetType != nullptr && assetType->IsDerivedFrom(*fieldType);
        if (!label.empty() || (className != assetClass && className != "Object" && className != "NamedObject" && !derived))
        {
            error = Format("%s: \"%s\" is a %s, the field holds a %s", fieldPath.c_str(), path.c_str(), assetClass,
                           className.c_str());
            return false;
        }
    }
    else if (!label.empty() || (className != "TextAsset" && className != "Object" && className != "EditorExtension" &&
                                className != "NamedObject"))
    {
        // Only whole text files and parts of text tables get this far; prefabs, generated kinds
        // and the classes FieldAssetClass knows were handled above.
        error = Format("%s: \"%s\" is a TextAsset, the field holds a %s", fieldPath.c_str(), path.c_str(), className.c_str());
        return false;
    }
    // Uses are noted after the class checks, so a refused reference leaves no trace in them. They
    // carry the selected id, which for a prefab may be a component and not the root object.
    NoteUse(*asset->file, id);
    NoteAssetUse(*asset, id);
    fileID = FileIDOf(*m_Current, *asset->file);
    pathID = id;
    return true;
}

bool SourceCompiler::EmitAsset(AssetRecord& asset)
{
    // References resolved while the asset is written are numbered from m_Current and charged to
    // m_EmittingAsset. Both are put back at the end, which is why no branch returns early:
    // failures are carried in ok. Keep it so, or the caller would go on with this asset's state.
    OutFile* saved = m_Current;
    AssetRecord* const savedAsset = m_EmittingAsset;
    m_Current = asset.file;
    m_EmittingAsset = &asset;
    bool ok = true;
    // The order of the branches matters. FieldAssetClass also knows ".material", ".anim",
    // ".avatar" and ".controller", since ResolveAsset records them through it, so their own
    // branches must come before the general one, which would copy their readable source as if it
    // were stored fields. Text is what remains when nothing else matches.
    if (asset.prefabRoot != nullptr)
        ok = EmitObject(*asset.prefabRoot, *asset.file, asset.prefabRoot->name);
    else if (const GeneratedAssetRow* row = GeneratedRowOf(asset.kind))
        ok = (this->*row->writer)(asset);
    else if (EndsWith(asset.key, ".material"))
        ok = EmitMaterial(asset);
    else if (EndsWith(asset.key, ".anim"))
    {
        // A readable clip source, compiled through a live clip into the clip's stored fields.
        const JSONDocument* source = ParseDocument(asset.key);
        ok = source != nullptr;
        // Values are allocated from the document of the file they end up in. A rapidjson value
        // does not own its strings and members, so memory from a shorter-lived allocator would be
        // gone when the file is written.
        JSONAllocator& allocator = asset.file->document->GetAllocator();
        JSONValue fields(rapidjson::kObjectType);
        core::string error;
        if (ok && !MakeClipFields(*source, fs::path(asset.key.c_str()).stem().c_str(), m_Layouts, fields, allocator, error))
            ok = Fail(SourcePath(asset.key), error);
        else if (ok)
            InsertObject(*asset.file, asset.id, "AnimationClip", nullptr, fields);
    }
    else if (EndsWith(asset.key, ".avatar"))
        ok = EmitAvatar(asset);
    else if (EndsWith(asset.key, ".controller"))
        ok = EmitController(asset);
    else if (const char* assetClass = FieldAssetClass(asset.key))
    {
        // {"<field>": value, ...}: the asset's stored fields by their names.
        const JSONDocument* source = ParseDocument(asset.key);
        ok = source != nullptr;
        if (ok)
        {
            JSONAllocator& allocator = asset.file->document->GetAllocator();
            // A deep copy, because the parsed source is shared and const, while the name is added
            // and references are replaced in place.
            JSONValue fields(*source, allocator);
            fields.AddMember("m_Name", JSONValue(fs::path(asset.key.c_str()).stem().c_str(), allocator), allocator);
            // Its references name their assets by source path (a collection's shaders).
            const ClassLayout* layout = m_Layouts.Of(FindTypeByName(assetClass));
            // Called for references given as text. The label passed on is empty, so when such a
            // field names a prefab, the field's class alone decides which of its objects is meant.
            const NamedReferenceResolver resolve = [this](const char* text, const core::string& className, const core::string& fieldPath,
                                                           int32_t& fileID, int64_t& pathID, core::string& message) {
                return ResolveAsset(core::string(text), core::string(), className, fieldPath, fileID, pathID, message);
            };
            core::string error;
            if (layout != nullptr && !ResolveNamedReferences(layout->tree, fields, allocator, resolve, error))
                ok = Fail(SourcePath(asset.key), error);
            else
                InsertObject(*asset.file, asset.id, assetClass, nullptr, fields);
        }
    }
    else
    {
        core::string name;
        core::string text;
        ok = AssetText(asset.key, name, text);
        if (ok)
        {
            JSONAllocator& allocator = asset.file->document->GetAllocator();
            JSONValue fields(rapidjson::kObjectType);
            fields.AddMember("m_Name", JSONValue(name.c_str(), allocator), allocator);
            // The length is given explicitly, so a text with a zero byte inside is stored whole
            // and not cut there.
            fields.AddMember("m_Script", JSONValue(text.c_str(), rapidjson::SizeType(text.size()), allocator), allocator);
            InsertObject(*asset.file, asset.id, "TextAsset", nullptr, fields);
        }
    }
    m_Current = saved;
    m_EmittingAsset = savedAsset;
    return ok;
}

namespace
{
// The prefab's transforms in walk order: a transform before its children, children in order.
std::vector<AvatarRigTransform> RigTransformsOf(const SourceObject& root)
{
    std::vector<AvatarRigTransform> rig;
    // A stack of objects still to visit, each with its parent's index in rig, -1 for the root. A
    // parent is added to rig before its children are pushed, so the index is valid when a child is
    // popped. For a root with children A and B, where A has a child C, the result is root, A, C, B
    // with parents -1, 0, 1, 0.
    std::vector<std::pair<const SourceObject*, int32_t> > pending{{&root, -1}};
    const float toRadians = float(M_PI / 180.0);
    while (!pending.empty())
    {
        const auto [object, parent] = pending.back();
        pending.pop_back();
        AvatarRigTransform transform;
        // Paths are relative to the root, whose own path stays empty. Its children therefore take
        // their bare name, without a leading slash: "A", then "A/C" below it.
        if (parent >= 0)
            transform.path = rig[size_t(parent)].path.empty() ? object->name : rig[size_t(parent)].path + "/" + object->name;
        transform.parent = parent;
        transform.position = Vector3f(object->position[0], object->position[1], object->position[2]);
        // The source gives rotations as Euler angles in degrees; they are scaled to radians before
        // the conversion.
        transform.rotation = EulerToQuaternion(Vector3f(object->rotation[0] * toRadians, object->rotation[1] * toRadians,
                                                        object->rotation[2] * toRadians));
        transform.scale = Vector3f(object->scale[0], object->scale[1], object->scale[2]);
        const int32_t index = int32_t(rig.size());
        rig.push_back(transform);
        // Pushed last to first, because the stack hands back the last one pushed: the first child
        // is then visited first, with everything below it, before its next sibling.
        for (auto child = object->children.rbegin(); child != object->children.rend(); ++child)
            pending.emplace_back(*child, index);
    }
    return rig;
}
} // namespace

bool SourceCompiler::EmitAvatar(AssetRecord& asset)
{
    const JSONDocument* source = ParseDocument(asset.key);
    if (source == nullptr)
        return false;
    if (!source->IsObject() || !source->HasMember("prefab") || !(*source)["prefab"].IsString())
        return Fail(SourcePath(asset.key), "an avatar source names its rig under \"prefab\"");
    // The prefab is made only to read its transforms. It gets no ids and no asset record, so
    // naming a rig here does not store the prefab. The scope is put back as in ResolveAsset.
    const Scope* saved = m_CurrentScope;
    SourceObject* root = InstantiatePrefab(core::string((*source)["prefab"].GetString()), SourcePath(asset.key), "prefab", 0);
    m_CurrentScope = saved;
    if (root == nullptr)
        return false;
    JSONAllocator& allocator = asset.file->document->GetAllocator();
    JSONValue fields(rapidjson::kObjectType);
    core::string error;
    if (!MakeAvatarFields(*source, RigTransformsOf(*root), fs::path(asset.key.c_str()).stem().c_str(), m_Layouts, fields, allocator, error))
        return Fail(SourcePath(asset.key), error);
    InsertObject(*asset.file, asset.id, "Avatar", nullptr, fields);
    return true;
}

bool SourceCompiler::EmitController(AssetRecord& asset)
{
    // A readable controller source, compiled through a live controller; its clips by source path.
    const JSONDocument* source = ParseDocument(asset.key);
    if (source == nullptr)
        return false;
    JSONAllocator& allocator = asset.file->document->GetAllocator();
    JSONValue fields(rapidjson::kObjectType);
    core::string error;
    std::vector<ControllerBehaviourSource> behaviours;
    const ClassLayout* layout = m_Layouts.Of(FindTypeByName("AnimatorController"));
    // CompleteBehaviourFields leaves m_Current set, so it is saved here and put back once, after
    // the loop and before either return. The loop leaves by break for that reason.
    OutFile* const saved = m_Current;
    m_Current = asset.file;
    const NamedReferenceResolver resolve = [this](const char* text, const core::string& className, const core::string& fieldPath,
                                                   int32_t& fileID, int64_t& pathID, core::string& message) {
        return ResolveAsset(core::string(text), core::string(), className, fieldPath, fileID, pathID, message);
    };
    // The fields are made first, with clips still named by path, then the layout shows which
    // members are references to resolve. The behaviours come back in a separate list and are
    // stored below, since each becomes an object with its own id.
    bool ok = MakeControllerFields(*source, fs::path(asset.key.c_str()).stem().c_str(), m_Layouts, fields, allocator, behaviours, error) &&
              layout != nullptr && ResolveNamedReferences(layout->tree, fields, allocator, resolve, error);
    // Each behaviour becomes a behaviour object of its script class in the controller's file, and
    // the controller's list entry points at it.
    JSONValue* list = ok && fields.HasMember("m_StateMachineBehaviours") ? &fields["m_StateMachineBehaviours"] : nullptr;
    // The loop pairs behaviour i with list entry i, so the sizes must be equal. A controller
    // without behaviours may lack the list altogether. The pointer leads into fields, so no member
    // may be added to fields while it is in use: that could move the members and leave it
    // dangling.
    if (ok && !behaviours.empty() && (list == nullptr || !list->IsArray() || list->Size() != behaviours.size()))
    {
        error = "the controller's stored behaviour list does not match its source";
        ok = false;
    }
    for (size_t i = 0; ok && i < behaviours.size(); ++i)
    {
        const ControllerBehaviourSource& behaviour = behaviours[i];
        const core::string where = Format("behaviour %u (\"%s\")", unsigned(i), behaviour.className.c_str());
        const ClassLayout* scriptLayout = m_Layouts.Of(MonoBehaviour::GetTypeStatic(), behaviour.klass);
        JSONValue object(rapidjson::kObjectType);
        // A behaviour without fields of its own starts as an empty object, and the class's
        // defaults are then what gets checked. Otherwise the fields are copied, because they are
        // completed in place.
        if (behaviour.fields != nullptr)
            object.CopyFrom(*behaviour.fields, allocator);
        core::string fieldError;
        if (scriptLayout == nullptr)
            fieldError = "the class gives no stored layout";
        if (scriptLayout == nullptr || !CompleteBehaviourFields(*asset.file, behaviour.klass, *scriptLayout, "", object, fieldError))
        {
            error = where + ": " + fieldError;
            ok = false;
            break;
        }
        const int64_t id = asset.file->nextID++;
        InsertObject(*asset.file, id, "MonoBehaviour", behaviour.className.c_str(), object);
        JSONValue& entry = (*list)[rapidjson::SizeType(i)];
        // rapidjson's AddMember does not look for an existing member of the same name, so a
        // present one is overwritten and only a missing one is added.
        if (entry.HasMember("m_Behaviour"))
            entry["m_Behaviour"] = ReferenceValue(*asset.file, *asset.file, id, allocator);
        else
            entry.AddMember("m_Behaviour", ReferenceValue(*asset.file, *asset.file, id, allocator), allocator);
    }
    m_Current = saved;
    if (!ok)
        return Fail(SourcePath(asset.key), error);
    InsertObject(*asset.file, asset.id, "AnimatorController", nullptr, fields);
    return true;
}

// Works on fields in place, and may leave them partly completed on failure, so the caller must not
// insert them then. It also leaves m_Current pointing at file; callers that need the former value
// save it themselves.
bool SourceCompiler::CompleteBehaviourFields(OutFile& file, ScriptingClassPtr klass, const ClassLayout& layout, const char* name, JSONValue& fields,
                                             core::string& error)
{
    // Both members are added unconditionally below. One already given would end up in the object
    // twice.
    if (fields.HasMember("m_GameObject") || fields.HasMember("m_Script"))
    {
        error = "m_GameObject and m_Script are set by the builder";
        return false;
    }
    JSONAllocator& allocator = file.document->GetAllocator();
    // A name in the source wins over the one passed in. EmitSkin passes the file's stem,
    // EmitController an empty name.
    if (!fields.HasMember("m_Name"))
        fields.AddMember("m_Name", JSONValue(name, allocator), allocator);
    JSONValue none(rapidjson::kObjectType);
    none.AddMember("m_FileID", JSONValue(0), allocator);
    none.AddMember("m_PathID", JSONValue(int64_t(0)), allocator);
    fields.AddMember("m_GameObject", none, allocator);
    fields.AddMember("m_Script", ReferenceValue(file, *m_ScriptFile, ScriptID(klass), allocator), allocator);
    // ResolveAsset counts file numbers from m_Current, so it must be the file these fields go into
    // before any reference is resolved.
    m_Current = &file;
    const NamedReferenceResolver resolve = [this](const char* text, const core::string& className, const core::string& fieldPath,
                                                   int32_t& fileID, int64_t& pathID, core::string& message) {
        return ResolveAsset(core::string(text), core::string(), className, fieldPath, fileID, pathID, message);
    };
    if (!ResolveNamedReferences(layout.tree, fields, allocator, resolve, error))
        return false;
    // A trial encoding, whose bytes and references are thrown away. The given fields are laid over
    // the class's defaults, because a source may leave members out while the layout needs them
    // all. What the caller stores is still fields, with just the members given and those added
    // above.
    JSONDocument probe;
    probe.CopyFrom(layout.defaults, probe.GetAllocator());
    MergeJsonMembers(probe, fields, probe.GetAllocator());
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    dynamic_array<EncodedReference> references(kMemTempAlloc);
    return EncodeStoredData(layout.tree, probe, bytes, references, error);
}

bool SourceCompiler::EmitSkin(AssetRecord& asset)
{
    const JSONDocument* source = ParseDocument(asset.key);
    if (source == nullptr)
        return false;
    ScriptingClassPtr skinClass = FindBehaviourScriptClass("ZelkoEngine.GUISkin");
    // A missing script class and a class without a layout both end as a null layout, so one test
    // covers both.
    const ClassLayout* layout = skinClass != nullptr ? m_Layouts.Of(MonoBehaviour::GetTypeStatic(), skinClass) : nullptr;
    if (layout == nullptr)
        return Fail(SourcePath(asset.key), "the GUI skin class gives no stored layout");
    JSONAllocator& allocator = asset.file->document->GetAllocator();
    JSONValue fields(*source, allocator);
    core::string error;
    // The styles' backgrounds (and the skin's font) name their assets by source path.
    if (!CompleteBehaviourFields(*asset.file, skinClass, *layout, fs::path(asset.key.c_str()).stem().c_str(), fields, error))
        return Fail(SourcePath(asset.key), error);
    InsertObject(*asset.file, asset.id, "MonoBehaviour", "ZelkoEngine.GUISkin", fields);
    return true;
}

bool SourceCompiler::EmitMaterial(AssetRecord& asset)
{
    const JSONDocument* source = ParseDocument(asset.key);
    if (source == nullptr)
        return false;
    JSONAllocator& allocator = asset.file->document->GetAllocator();
    OutFile* file = asset.file;
    // Resolves a path and writes the result as a stored reference, the m_FileID and m_PathID pair.
    // On failure out is not touched and error says why. It serves both resolvers, which differ in
    // the class they ask for.
    auto reference = [&](const char* path, const char* className, const core::string& fieldPath, JSONValue& out, core::string& error) {
        int32_t fileID = 0;
        int64_t pathID = 0;
        m_Current = file;
        if (!ResolveAsset(core::string(path), core::string(), core::string(className), fieldPath, fileID, pathID, error))
            return false;
        out.SetObject();
        out.AddMember("m_FileID", JSONValue(fileID), allocator);
        out.AddMember("m_PathID", JSONValue(pathID), allocator);
        return true;
    };
    MaterialSourceResolvers resolvers;
    resolvers.shader = [&](const char* shader, JSONValue& out, core::string& error) {
        // A source path (a file of the content) or the name a shader source gives.
        core::string path(shader);
        std::error_code ignored;
        // Anything ending in ".shader", and any existing content file, is taken as a path and left
        // to ResolveAsset, which refuses a missing file or a wrong kind with its own message.
        // Everything else is looked up as a name: "Lit/Simple" with no such file goes to
        // FindShaderSourceByName, and an empty answer is refused here.
        if (!EndsWith(path, ".shader") && !(IsContentPath(path) && fs::is_regular_file(m_Folder / shader, ignored)))
            path = FindShaderSourceByName(ShaderSources(), shader);
        if (path.empty())
        {
            error = Format("shader: no shader source gives the name \"%s\"", shader);
            return false;
        }
        return reference(path.c_str(), "Shader", core::string("shader"), out, error);
    };
    resolvers.texture = [&](const char* texture, const core::string& fieldPath, JSONValue& out, core::string& error) {
        return reference(texture, "Texture", fieldPath, out, error);
    };
    JSONValue fields(rapidjson::kObjectType);
    fields.AddMember("m_Name", JSONValue(fs::path(asset.key.c_str()).stem().c_str(), allocator), allocator);
    core::string error;
    if (!MakeMaterialFields(*source, resolvers, fields, allocator, error))
        return Fail(SourcePath(asset.key), error);
    InsertObject(*asset.file, asset.id, "Material", nullptr, fields);
    return true;
}

bool SourceCompiler::EmitTexture(AssetRecord& asset)
{
    core::string bytes;
    if (!ReadText(m_Folder / asset.key.c_str(), bytes))
        return Fail(SourcePath(asset.key), "can't be read");
    GeneratedImage image;
    core::string error;
    // The extension goes along with the bytes because this writer serves both ".texture" and
    // ".png" sources.
    if (!MakeTextureImage(fs::path(asset.key.c_str()).extension().c_str(), bytes, image, error))
        return Fail(SourcePath(asset.key), error);
    JSONAllocator& allocator = asset.file->document->GetAllocator();
    JSONValue fields(rapidjson::kObjectType);
    fields.AddMember("m_Name", JSONValue(fs::path(asset.key.c_str()).stem().c_str(), allocator), allocator);
    // Large pixels go into the resource file beside the texture's data file.
    const core::string resourceFile = ResourceFileName(asset.file->name);
    if (!WriteTextureFields(image, fields, allocator, TextureResourceSink{&resourceFile, &asset.file->resource}, error))
        return Fail(SourcePath(asset.key), error);
    InsertObject(*asset.file, asset.id, "Texture2D", nullptr, fields);
    // Noted only after the object is inserted, so a source that was refused never counts as made.
    m_MadeSources.insert(asset.key.c_str());
    return true;
}

bool SourceCompiler::EmitSound(AssetRecord& asset)
{
    const JSONDocument* source = ParseDocument(asset.key);
    if (source == nullptr)
        return false;
    JSONAllocator& allocator = asset.file->document->GetAllocator();
    JSONValue fields(rapidjson::kObjectType);
    fields.AddMember("m_Name", JSONValue(fs::path(asset.key.c_str()).stem().c_str(), allocator), allocator);
    core::string error;
    // The samples go to the file's resource buffer while fields receives what the clip object
    // stores, including where to find them, hence the resource file's name among the arguments.
    if (!WriteSoundClip(*source, asset.key, ResourceFileName(asset.file->name), asset.file->resource, fields, allocator, error))
        return Fail(SourcePath(asset.key), error);
    InsertObject(*asset.file, asset.id, "AudioClip", nullptr, fields);
    m_MadeSources.insert(asset.key.c_str());
    return true;
}

bool SourceCompiler::EmitMesh(AssetRecord& asset)
{
    const JSONDocument* source = ParseDocument(asset.key);
    if (source == nullptr)
        return false;
    JSONAllocator& allocator = asset.file->document->GetAllocator();
    JSONValue fields(rapidjson::kObjectType);
    // The mesh stays readable only for the colliders of the scenes and prefabs that name it.
    const uint32_t colliderUsage = MeshColliderUsage(asset.key);
    core::string error;
    if (!MakeMeshFields(*source, fs::path(asset.key.c_str()).stem().c_str(), m_Layouts, fields, allocator, error, colliderUsage))
        return Fail(SourcePath(asset.key), error);
    InsertObject(*asset.file, asset.id, "Mesh", nullptr, fields);
    m_MadeSources.insert(asset.key.c_str());
    return true;
}

bool SourceCompiler::EmitLightProbes(AssetRecord& asset)
{
    const JSONDocument* source = ParseDocument(asset.key);
    if (source == nullptr)
        return false;
    JSONAllocator& allocator = asset.file->document->GetAllocator();
    JSONValue fields(rapidjson::kObjectType);
    core::string error;
    // The fields are completed before anything is inserted, so a refused source adds no half-made
    // object to the file.
    if (!MakeLightProbesFields(*source, fs::path(asset.key.c_str()).stem().c_str(), m_Layouts, fields, allocator, error))
        return Fail(SourcePath(asset.key), error);
    InsertObject(*asset.file, asset.id, "LightProbes", nullptr, fields);
    m_MadeSources.insert(asset.key.c_str());
    return true;
}

uint32_t SourceCompiler::MeshColliderUsage(const core::string& meshKey)
{
    // A flag and not an empty map marks the walk as done, since content without mesh colliders
    // leaves the map empty and would otherwise be walked again for each mesh.
    if (!m_ColliderUsagesKnown)
    {
        std::error_code walk;
        std::vector<fs::path> sources;
        for (fs::recursive_directory_iterator it(m_Folder, walk), end; !walk && it != end; it.increment(walk))
            if (it->is_regular_file(walk) && (it->path().extension() == ".scene" || it->path().extension() == ".prefab"))
                sources.push_back(it->path());
        // Directory iteration has no defined order. Sorting makes the sources come in the same
        // order on each run, and with them any parse failures in the log.
        std::sort(sources.begin(), sources.end());
        // ParseDocument is given paths relative to the content folder with forward slashes, the
        // form sources use to name each other, so a prefab read here is not parsed again when a
        // scene places it.
        for (const fs::path& path : sources)
            if (const JSONDocument* document = ParseDocument(core::string(path.lexically_relative(m_Folder).generic_string().c_str())))
                AddMeshColliderUsages(*document, m_ColliderUsages);
        m_ColliderUsagesKnown = true;
    }
    auto usage = m_ColliderUsages.find(meshKey.c_str());
    return usage != m_ColliderUsages.end() ? usage->second : 0;
}

const std::vector<NamedShaderSource>& SourceCompiler::ShaderSources()
{
    // As with the collider usages, the flag tells a finished listing with no named shaders from
    // one not made yet.
    if (!m_ShaderSourcesKnown)
    {
        m_ShaderSources = ListShaderSources(core::string(m_Folder.c_str()));
        m_ShaderSourcesKnown = true;
    }
    return m_ShaderSources;
}

// A shader compiled from its source (ShaderCompiler.h); its non-modifiable textures are named by
// source path.
bool SourceCompiler::EmitShader(AssetRecord& asset)
{
    JSONAllocator& allocator = asset.file->document->GetAllocator();
    JSONValue fields(rapidjson::kObjectType);
    std::string message;
    std::string shown(asset.key.c_str());
    // The shown name is the path without its extension: "Shaders/Glow.shader" becomes
    // "Shaders/Glow". The cut relies on the key ending in ".shader", which holds because the table
    // brings only such keys here.
    shown.resize(shown.size() - strlen(".shader"));
    ZELKO_FAIL_IF(!m_Shaders->Compile(SourcePath(asset.key).c_str(), shown, fields, allocator, message), false, message.c_str());
    // The shaders its fallback, use passes and dependencies name, by source path: a written shader
    // is baked, so the player finds them through this list alone.
    std::vector<std::string> named;
    // Each member is tested for presence and type before it is read, because rapidjson asserts on
    // a missing member or a wrong type. A form without one of these parts just names fewer
    // shaders.
    if (fields.HasMember("m_ParsedForm") && fields["m_ParsedForm"].IsObject())
    {
        const JSONValue& form = fields["m_ParsedForm"];
        if (form.HasMember("m_FallbackName") && form["m_FallbackName"].IsString())
            named.push_back(form["m_FallbackName"].GetString());
        if (form.HasMember("m_SubShaders") && form["m_SubShaders"].IsArray())
            for (const JSONValue& subShader : form["m_SubShaders"].GetArray())
                if (subShader.IsObject() && subShader.HasMember("m_Passes") && subShader["m_Passes"].IsArray())
                    for (const JSONValue& pass : subShader["m_Passes"].GetArray())
                        if (pass.IsObject() && pass.HasMember("m_UseName") && pass["m_UseName"].IsString())
                        {
                            const std::string useName = pass["m_UseName"].GetString();
                            // A use name is the shader's name, a slash and the pass name. Shader
                            // names may contain slashes themselves, so the cut is at the last one:
                            // "Effects/Glow/BLUR" gives "Effects/Glow". Without a slash, or with
                            // only a leading one, no shader is named.
                            const size_t slash = useName.rfind('/');
                            if (slash != std::string::npos && slash != 0)
                                named.push_back(useName.substr(0, slash));
                        }
        if (form.HasMember("m_Dependencies") && form["m_Dependencies"].IsArray())
            for (const JSONValue& dependency : form["m_Dependencies"].GetArray())
                if (dependency.IsObject() && dependency.HasMember("to") && dependency["to"].IsString())
                    named.push_back(dependency["to"].GetString());
    }
    JSONValue dependencies(rapidjson::kArrayType);
    std::vector<core::string> listed;
    for (const std::string& name : named)
    {
        if (name.empty())
            continue;
        const core::string path = FindShaderSourceByName(ShaderSources(), name.c_str());
        // Dropped are names no shader source of the content gives, the shader itself, and sources
        // already listed. A fallback "Effects/Glow" and a use pass "Effects/Glow/BLUR" therefore
        // give one entry.
        if (path.empty() || path == asset.key || std::find(listed.begin(), listed.end(), path) != listed.end())
            continue;
        listed.push_back(path);
        dependencies.PushBack(JSONValue(path.c_str(), allocator), allocator);
    }
    // Asked before the array is handed over: rapidjson moves values on assignment and AddMember
    // and leaves null behind, on which Empty may not be called.
    const bool hasDependencies = !dependencies.Empty();
    // This list at the top level of the fields is separate from the one of the same name inside
    // m_ParsedForm, which was only read above and keeps its names.
    if (fields.HasMember("m_Dependencies"))
        fields["m_Dependencies"] = dependencies;
    else
        fields.AddMember("m_Dependencies", dependencies, allocator);
    if (hasDependencies ||
        (fields.HasMember("m_NonModifiableTextures") && fields["m_NonModifiableTextures"].IsArray() && !fields["m_NonModifiableTextures"].Empty()))
    {
        const ClassLayout* layout = m_Layouts.Of(FindTypeByName("Shader"));
        core::string error;
        m_Current = asset.file;
        const NamedReferenceResolver resolve = [this](const char* text, const core::string& className, const core::string& fieldPath,
                                                       int32_t& fileID, int64_t& pathID, core::string& failure) {
            return ResolveAsset(core::string(text), core::string(), className, fieldPath, fileID, pathID, failure);
        };
        // Resolving turns the paths into references and also queues the shaders they name, so they
        // are written too. Two shaders that fall back on each other do not loop, as ResolveAsset
        // finds the existing record the second time.
        if (layout == nullptr || !ResolveNamedReferences(layout->tree, fields, allocator, resolve, error))
            return Fail(SourcePath(asset.key), error);
    }
    InsertObject(*asset.file, asset.id, "Shader", nullptr, fields);
    return true;
}

bool SourceCompiler::EmitFont(AssetRecord& asset)
{
    const JSONDocument* source = ParseDocument(asset.key);
    if (source == nullptr)
        return false;
    if (!source->IsObject() || source->MemberCount() != 1 || !source->HasMember("face") || !(*source)["face"].IsString())
        return Fail(SourcePath(asset.key), "a font source is {\"face\": \"<face of the fonts package>\"}");
    JSONAllocator& allocator = asset.file->document->GetAllocator();
    const core::string name(fs::path(asset.key.c_str()).stem().c_str());
    // The font got its id when it was first named; its texture takes the next free one now, so the
    // font can refer to the texture before that object is inserted. Both lie in the same file.
    const int64_t textureID = asset.file->nextID++;
    JSONValue face(rapidjson::kObjectType);
    face.AddMember("face", JSONValue((*source)["face"].GetString(), allocator), allocator);
    JSONValue names(rapidjson::kArrayType);
    names.PushBack(JSONValue(name.c_str(), allocator), allocator);
    JSONValue fields(rapidjson::kObjectType);
    fields.AddMember("m_Name", JSONValue(name.c_str(), allocator), allocator);
    fields.AddMember("m_FontSize", JSONValue(16), allocator);
    fields.AddMember("m_ConvertCase", JSONValue(-2), allocator);
    fields.AddMember("m_FontNames", names, allocator);
    fields.AddMember("m_FontData", face, allocator);
    fields.AddMember("m_Texture", ReferenceValue(*asset.file, *asset.file, textureID, allocator), allocator);
    InsertObject(*asset.file, asset.id, "Font", nullptr, fields);
    JSONValue texture(rapidjson::kObjectType);
    texture.AddMember("m_Name", JSONValue("Font Texture", allocator), allocator);
    // No field names this texture by path, so it has no asset record and has to be inserted here,
    // under the id the font already refers to.
    InsertObject(*asset.file, textureID, "Texture2D", nullptr, texture);
    return true;
}

bool SourceCompiler::AssetText(const core::string& key, core::string& name, core::string& text)
{
    const size_t hash = key.find('#');
    const core::string file(key.c_str(), hash == core::string::npos ? key.size() : hash);
    name = fs::path(file.c_str()).stem().c_str();
    core::string source;
    if (!ReadText(m_Folder / file.c_str(), source))
        return Fail(SourcePath(file), "can't be read");
    if (hash == core::string::npos)
    {
        text = source;
        return true;
    }
    TextTableSource table;
    core::string error;
    // The whole table is parsed for each part asked for, so a mistake anywhere in it refuses the
    // part, even if that part's own text is sound.
    if (!table.Parse(source, error))
        return Fail(SourcePath(file), error);
    const core::string part(key.c_str() + hash + 1);
    // ResolveAsset let only "table0", "table1", "long0" and "long1" through, so the last character
    // is the language 0 or 1 and the first tells the two forms apart. "Texts/ui.table#long1" gives
    // language 1, the name "ui_long1" and the second long text; "#table0" gives "ui_table0" and
    // the XML of language 0.
    const int language = part.back() - '0';
    name = name + "_" + part;
    text = part[0] == 't' ? table.WriteXml(language, GameNames::KeyedTextPathPrefix) : table.longText.texts[language];
    return true;
}
}
