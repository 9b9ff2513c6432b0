#include "Tools/DataBuilder/ContentCompiler.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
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
#include "Tools/DataBuilder/GeneratedAssets.h"
#include "Tools/DataBuilder/SoundSource.h"
#include "Tools/DataBuilder/MaterialSource.h"
#include "Tools/DataBuilder/MeshSource.h"
#include "Tools/DataBuilder/ShaderCompiler.h"
#include "Tools/DataBuilder/TextTableSource.h"
#include "Tools/DataBuilder/TypeTreeJson.h"
#include "Tools/DataBuilder/UniqueMembers.h"

namespace fs = std::filesystem;

namespace
{
const char kSceneListName[] = "Scenes.list";
const char kManagersName[] = "Managers.settings";
const char kRequiredNamesName[] = "RequiredNames.list";
const char kManagerAssetsFile[] = "globalgamemanagers.assets";
const char kManagersFile[] = "globalgamemanagers";

struct BuiltinName
{
    int id;
    const char* name;
};
// The tags and layers every tag manager has before the game's own.
const BuiltinName kBuiltinTags[] = {{0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"},
                                    {5, "MainCamera"}, {6, "Player"}, {7, "GameController"}};
const BuiltinName kBuiltinLayers[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};

bool ReadText(const fs::path& path, core::string& out)
{
    std::string text;
    if (!ReadWholeText(path.string(), text))
        return false;
    out.assign(text.data(), text.size());
    return true;
}

bool EndsWith(const core::string& text, const char* suffix)
{
    const size_t n = strlen(suffix);
    return text.size() >= n && strcmp(text.c_str() + text.size() - n, suffix) == 0;
}

// The class of an asset written from a file of its stored fields (physic materials, materials,
// animation clips), by the file's extension; null for the other sources.
const char* FieldAssetClass(const core::string& file)
{
    static const struct
    {
        const char* extension;
        const char* className;
    } kKinds[] = {{".physicmaterial", "PhysicMaterial"}, {".material", "Material"}, {".anim", "AnimationClip"}};
    for (const auto& kind : kKinds)
        if (EndsWith(file, kind.extension))
            return kind.className;
    return nullptr;
}

// A path inside the content folder: relative, without "." or ".." steps, so that no source can
// make the builder read a file elsewhere.
bool IsContentPath(const core::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    for (const fs::path& step : fs::path(path.c_str()))
        if (step == ".." || step == "." || step.empty())
            return false;
    return true;
}

// Lines of a list file without comments and surrounding blanks.
dynamic_array<core::string> ListLines(const core::string& text)
{
    dynamic_array<core::string> lines(kMemTempAlloc);
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == core::string::npos)
            end = text.size();
        core::string line(text.c_str() + start, end - start);
        start = end + 1;
        const size_t hash = line.find('#');
        if (hash != core::string::npos)
            line.resize(hash);
        size_t first = 0;
        while (first < line.size() && isspace((unsigned char)line[first]))
            ++first;
        size_t last = line.size();
        while (last > first && isspace((unsigned char)line[last - 1]))
            --last;
        lines.push_back(core::string(line.c_str() + first, last - first));
    }
    return lines;
}

// ---------------------------------------------------------------- source objects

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
    Font
};

// One asset made from the sources: where it lives once a scene has asked for it.
struct AssetRecord
{
    core::string key; // source path, with "#part" for one of several assets of a source
    OutFile* file = nullptr;
    int64_t id = 0;
    SourceObject* prefabRoot = nullptr;
    GeneratedAssetKind kind = GeneratedAssetKind::None;
};

class Compiler;

// One row a generated kind: the source extensions it is made of, what a refusal calls it, the
// field classes that can hold it and the compiler's writer of its stored form.
struct GeneratedAssetRow
{
    GeneratedAssetKind kind;
    const char* extensions[2];
    const char* what;
    const char* holders[6];
    bool (Compiler::*writer)(AssetRecord& asset);
};

class Compiler
{
public:
    Compiler(const core::string& folder, ClassLayouts& layouts, ShaderCompiler* shaders)
        : m_Folder(folder.c_str()), m_Layouts(layouts), m_Shaders(shaders)
    {
        if (m_Shaders == nullptr)
        {
            m_OwnShaders = std::make_unique<ShaderCompiler>(layouts, nullptr, 0);
            m_Shaders = m_OwnShaders.get();
        }
    }

    ~Compiler()
    {
        for (SourceObject* object : m_Objects)
            ZELKO_DELETE(object, kMemTempAlloc);
        for (Scope* scope : m_Scopes)
            ZELKO_DELETE(scope, kMemTempAlloc);
        for (JSONDocument* document : m_Documents)
            ZELKO_DELETE(document, kMemTempAlloc);
        for (AssetRecord* asset : m_Assets)
            ZELKO_DELETE(asset, kMemTempAlloc);
        for (OutFile* file : m_Files)
        {
            if (file->document != nullptr)
                ZELKO_DELETE(file->document, kMemTempAlloc);
            ZELKO_DELETE(file, kMemTempAlloc);
        }
        for (std::vector<SourceObject*>* roots : m_RootLists)
            ZELKO_DELETE(roots, kMemTempAlloc);
    }

    bool Run(dynamic_array<CompiledFile>& out, const ContentCheckedBefore& checked)
    {
        if (!ReadSceneList() || !LoadTagsAndLayers())
            return false;
        m_ScriptFile = NewFile(kManagerAssetsFile, (m_Folder / kSceneListName).c_str());
        m_ScriptFile->nextID = 2; // 1 is its preload data
        for (size_t i = 0; i < m_Scenes.size(); ++i)
            if (!CompileScene(i))
                return false;
        if (!CheckRequiredNames() || !CheckTextTables() || !CheckGeneratedAssets() || !WriteScriptFile() || !WriteManagers())
            return false;
        for (OutFile* file : m_Files)
        {
            JSONValue externals(rapidjson::kArrayType);
            for (const core::string& external : file->externals)
                externals.PushBack(JSONValue(external.c_str(), file->document->GetAllocator()), file->document->GetAllocator());
            file->document->AddMember("externals", externals, file->document->GetAllocator());
        }
        for (OutFile* file : m_Files)
        {
            const CompiledFile compiled{file->name, file->source, file->document};
            if ((checked == nullptr || !checked(compiled)) && !CheckFields(*file))
                return false;
        }
        for (OutFile* file : m_Files)
        {
            out.push_back(CompiledFile{file->name, file->source, file->document});
            file->document = nullptr;
        }
        for (OutFile* file : m_Files)
            if (!file->resource.empty())
            {
                out.push_back(CompiledFile{SoundResourceFileName(file->name), file->source, nullptr});
                out.back().bytes.swap(file->resource);
            }
        return true;
    }

private:
    // The table of generated kinds, one row each (defined below the class: it names the writers).
    static const GeneratedAssetRow s_GeneratedAssetRows[6];

    // The row of the kind; null for None.
    static const GeneratedAssetRow* GeneratedRowOf(GeneratedAssetKind kind)
    {
        for (const GeneratedAssetRow& row : s_GeneratedAssetRows)
            if (row.kind == kind)
                return &row;
        return nullptr;
    }

    // The generated kind a whole source file (no "#part") is made into; None for other sources.
    static GeneratedAssetKind GeneratedKindOfSource(const core::string& file)
    {
        for (const GeneratedAssetRow& row : s_GeneratedAssetRows)
            for (const char* extension : row.extensions)
                if (extension != nullptr && EndsWith(file, extension))
                    return row.kind;
        return GeneratedAssetKind::None;
    }

    bool Fail(const core::string& source, const core::string& message)
    {
        ErrorString(Format("%s: %s", source.c_str(), message.c_str()).c_str());
        return false;
    }

    core::string SourcePath(const core::string& relative) const { return core::string((m_Folder / relative.c_str()).c_str()); }

    OutFile* NewFile(const char* name, const core::string& source)
    {
        OutFile* file = ZELKO_NEW(OutFile, kMemTempAlloc)();
        file->name = name;
        file->source = source;
        file->document = ZELKO_NEW(JSONDocument, kMemTempAlloc)();
        file->document->SetObject();
        file->document->AddMember("objects", JSONValue(rapidjson::kArrayType), file->document->GetAllocator());
        m_Files.push_back(file);
        return file;
    }

    // Each source is read once: a prefab placed many times is parsed for its first copy, and
    // its documents are never changed, so every copy reads the same one.
    const JSONDocument* ParseDocument(const core::string& relative)
    {
        auto parsed = m_Parsed.find(relative.c_str());
        if (parsed != m_Parsed.end())
            return parsed->second;
        const JSONDocument* document = ParseNewDocument(relative);
        if (document != nullptr)
            m_Parsed.emplace(relative.c_str(), document);
        return document;
    }

    const JSONDocument* ParseNewDocument(const core::string& relative)
    {
        core::string text;
        const core::string path = SourcePath(relative);
        if (!ReadText(path.c_str(), text))
        {
            Fail(path, "can't be read");
            return nullptr;
        }
        JSONDocument* document = ZELKO_NEW(JSONDocument, kMemTempAlloc)();
        m_Documents.push_back(document);
        ParseJSON(*document, text.c_str());
        if (document->HasParseError())
        {
            Fail(path, Format("not valid JSON (at byte %zu)", size_t(document->GetErrorOffset())));
            return nullptr;
        }
        if (!document->IsObject())
        {
            Fail(path, "the source must be a JSON object");
            return nullptr;
        }
        core::string repeated;
        if (!CheckUniqueMembers(*document, repeated))
        {
            Fail(path, repeated);
            return nullptr;
        }
        return document;
    }

    // ---------------------------------------------------------------- scene list and names

    bool ReadSceneList()
    {
        const core::string listPath = SourcePath(kSceneListName);
        core::string text;
        if (!ReadText(listPath.c_str(), text))
            return Fail(listPath, "can't be read (the content folder lists its scenes there)");
        for (const core::string& line : ListLines(text))
        {
            if (line.empty())
                continue;
            if (!EndsWith(line, ".scene") || !IsContentPath(line))
                return Fail(listPath, Format("\"%s\" is not a scene source (*.scene) of the content folder", line.c_str()));
            std::error_code error;
            if (!fs::is_regular_file((m_Folder / line.c_str()), error))
                return Fail(listPath, Format("the scene \"%s\" does not exist", line.c_str()));
            for (const core::string& other : m_Scenes)
                if (other == line || SceneNameOfSource(other) == SceneNameOfSource(line))
                    return Fail(listPath, Format("the scene \"%s\" is listed twice", line.c_str()));
            m_Scenes.push_back(line);
        }
        if (m_Scenes.empty())
            return Fail(listPath, "lists no scene");
        // Every scene source is listed: a scene left out would silently never be built.
        std::error_code error;
        for (fs::recursive_directory_iterator it(m_Folder, error), end; !error && it != end; it.increment(error))
        {
            if (!it->is_regular_file(error) || it->path().extension() != ".scene")
                continue;
            const core::string relative(fs::relative(it->path(), m_Folder).c_str());
            bool listed = false;
            for (const core::string& scene : m_Scenes)
                listed = listed || scene == relative;
            if (!listed)
                return Fail(listPath, Format("the scene source \"%s\" is not listed", relative.c_str()));
        }
        return true;
    }

    bool LoadTagsAndLayers()
    {
        size_t count = 0;
        const GameNameEntry* names = GetGameNameTable(count);
        int nextLayer = TagManager::kFirstUserLayer;
        for (size_t i = 0; i < count; ++i)
        {
            if (names[i].kind == kGameNameTag)
                m_Tags.push_back(names[i].text);
            else if (names[i].kind == kGameNameLayer)
            {
                if (nextLayer >= TagManager::kLayerCount)
                    return Fail("Game/Names/GameNames.inc", "the names table has more layers than the tag manager holds");
                m_Layers.push_back(std::make_pair(core::string(names[i].text), nextLayer++));
            }
        }
        return true;
    }

    bool TagID(const char* name, int& id) const
    {
        for (const BuiltinName& tag : kBuiltinTags)
            if (strcmp(tag.name, name) == 0)
                return id = tag.id, true;
        for (size_t i = 0; i < m_Tags.size(); ++i)
            if (m_Tags[i] == name)
                return id = int(kFirstUserTag + i), true;
        return false;
    }

    bool LayerIndex(const char* name, uint32_t& index) const
    {
        for (const BuiltinName& layer : kBuiltinLayers)
            if (strcmp(layer.name, name) == 0)
                return index = uint32_t(layer.id), true;
        for (const auto& layer : m_Layers)
            if (layer.first == name)
                return index = uint32_t(layer.second), true;
        return false;
    }

    // ---------------------------------------------------------------- game objects

    SourceObject* NewObject()
    {
        SourceObject* object = ZELKO_NEW(SourceObject, kMemTempAlloc)();
        m_Objects.push_back(object);
        return object;
    }

    Scope* NewScope()
    {
        Scope* scope = ZELKO_NEW(Scope, kMemTempAlloc)();
        m_Scopes.push_back(scope);
        return scope;
    }

    static bool ReadVector(const JSONValue& value, float (&out)[3])
    {
        if (!value.IsArray() || value.Size() != 3)
            return false;
        for (rapidjson::SizeType i = 0; i < 3; ++i)
        {
            if (!value[i].IsNumber())
                return false;
            out[i] = float(value[i].GetDouble());
        }
        return true;
    }

    // The properties of an object that a source or an override can set; members it doesn't
    // know are left to the caller, which says which are allowed.
    bool ApplyObjectProperty(SourceObject& object, const char* key, const JSONValue& value, const core::string& source,
                             const core::string& where, bool& known)
    {
        known = true;
        if (strcmp(key, "name") == 0)
        {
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
            float(&target)[3] = key[0] == 'p' ? object.position : key[0] == 'r' ? object.rotation : object.scale;
            if (!ReadVector(value, target))
                return Fail(source, Format("%s: \"%s\" must be an array of three numbers", where.c_str(), key));
        }
        else
            known = false;
        return true;
    }

    bool ParseComponent(const JSONValue& value, const Scope* scope, const core::string& where, SourceComponent& component)
    {
        if (!value.IsObject())
            return Fail(scope->source, Format("%s: a component must be an object", where.c_str()));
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
                    component.label = GetScriptingClassName(component.script);
                }
                else
                {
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
                JSONDocument* holder = ZELKO_NEW(JSONDocument, kMemTempAlloc)();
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
        if (m_Layouts.Of(component.type, component.script) == nullptr)
            return Fail(scope->source, Format("%s: the class \"%s\" gives no stored layout", where.c_str(), component.label.c_str()));
        if (fields != nullptr)
            component.fragments.push_back(Fragment{fields, scope});
        return true;
    }

    // where is the path of the parent ("" for a root).
    SourceObject* ParseObject(const JSONValue& value, const Scope* scope, const core::string& parentPath, int depth)
    {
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

    // A prefab's hierarchy made afresh, in a scope of its own whose paths start at the prefab's
    // root name.
    SourceObject* InstantiatePrefab(const core::string& relative, const core::string& from, const core::string& where, int depth)
    {
        std::error_code error;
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
        scope->root = root;
        scope->rootName = root->name;
        return root;
    }

    SourceObject* PlacePrefab(const JSONValue& value, const Scope* scope, const core::string& parentPath, int depth)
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
            const size_t colon = key.rfind(':');
            if (colon != core::string::npos)
            {
                path = core::string(key.c_str(), colon);
                label = core::string(key.c_str() + colon + 1);
            }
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
            component->fragments.push_back(Fragment{&m->value, scope});
        }
        return root;
    }

    static SourceObject* FindChild(const std::vector<SourceObject*>& list, const core::string& name, bool& ambiguous)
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

    // "A/B" below object (its children's names, then theirs).
    static SourceObject* FindBelow(SourceObject* object, const core::string& path)
    {
        size_t start = 0;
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

    static SourceComponent* FindComponent(SourceObject& object, const core::string& label)
    {
        for (SourceComponent& component : object.components)
            if (component.label == label)
                return &component;
        return nullptr;
    }

    // ---------------------------------------------------------------- scenes

    void AssignIDs(SourceObject& object, OutFile& file)
    {
        object.gameObjectID = file.nextID++;
        object.transformID = file.nextID++;
        for (SourceComponent& component : object.components)
            component.id = file.nextID++;
        for (SourceObject* child : object.children)
            AssignIDs(*child, file);
    }

    bool CompileScene(size_t index)
    {
        const core::string& relative = m_Scenes[index];
        const JSONDocument* document = ParseDocument(relative);
        if (document == nullptr)
            return false;
        Scope* scope = NewScope();
        scope->source = SourcePath(relative);
        for (JSONValue::ConstMemberIterator m = document->MemberBegin(); m != document->MemberEnd(); ++m)
            if (strcmp(m->name.GetString(), "objects") != 0)
                return Fail(scope->source, Format("unknown member \"%s\" (a scene source holds \"objects\")", m->name.GetString()));
        if (!document->HasMember("objects") || !(*document)["objects"].IsArray())
            return Fail(scope->source, "\"objects\" must be an array of game objects");
        std::vector<SourceObject*>* roots = ZELKO_NEW(std::vector<SourceObject*>, kMemTempAlloc)();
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

        OutFile* level = NewFile(Format("level%zu", index).c_str(), scope->source);
        OutFile* shared = NewFile(Format("sharedassets%zu.assets", index).c_str(), scope->source);
        shared->nextID = 2; // 1 is its preload data
        m_SceneRoots.push_back(roots);
        m_SharedFile = shared;
        for (SourceObject* root : *roots)
            AssignIDs(*root, *level);
        for (SourceObject* root : *roots)
            if (!EmitObject(*root, *level, root->name))
                return false;
        // Assets first asked for by this scene live beside it; making one may ask for more.
        while (m_Pending < m_PendingAssets.size())
        {
            AssetRecord* asset = m_PendingAssets[m_Pending++];
            if (!EmitAsset(*asset))
                return false;
        }
        // The preload data lists what the scene needs outside its own file.
        JSONDocument& doc = *shared->document;
        JSONValue preload(rapidjson::kArrayType);
        for (const auto& [file, id] : level->preload)
            preload.PushBack(ReferenceValue(*shared, *file, id, doc.GetAllocator()), doc.GetAllocator());
        JSONValue fields(rapidjson::kObjectType);
        fields.AddMember("m_Assets", preload, doc.GetAllocator());
        InsertObject(*shared, 1, "PreloadData", nullptr, fields);
        return true;
    }

    JSONValue ReferenceValue(OutFile& from, OutFile& to, int64_t id, JSONAllocator& allocator)
    {
        JSONValue value(rapidjson::kObjectType);
        value.AddMember("m_FileID", JSONValue(FileIDOf(from, to)), allocator);
        value.AddMember("m_PathID", JSONValue(id), allocator);
        return value;
    }

    static int32_t FileIDOf(OutFile& from, const OutFile& to)
    {
        if (&from == &to)
            return 0;
        for (size_t i = 0; i < from.externals.size(); ++i)
            if (from.externals[i] == to.name)
                return int32_t(i + 1);
        from.externals.push_back(to.name);
        return int32_t(from.externals.size());
    }

    void InsertObject(OutFile& file, int64_t id, const char* className, const char* script, JSONValue& fields)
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

    bool EmitObject(SourceObject& object, OutFile& file, const core::string& path)
    {
        m_Current = &file;
        JSONAllocator& allocator = file.document->GetAllocator();
        JSONValue components(rapidjson::kArrayType);
        auto pair = [&](int64_t id) {
            JSONValue entry(rapidjson::kObjectType);
            entry.AddMember("component", ReferenceValue(file, file, id, allocator), allocator);
            return entry;
        };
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
        if (object.parent != nullptr)
            transform.AddMember("m_Father", ReferenceValue(file, file, object.parent->transformID, allocator), allocator);
        InsertObject(file, object.transformID, "Transform", nullptr, transform);

        for (const SourceComponent& component : object.components)
        {
            const ClassLayout* layout = m_Layouts.Of(component.type, component.script);
            const core::string where = path + ":" + component.label;
            JSONValue fields(rapidjson::kObjectType);
            fields.AddMember("m_GameObject", ReferenceValue(file, file, object.gameObjectID, allocator), allocator);
            if (component.script != nullptr)
                fields.AddMember("m_Script", ReferenceValue(file, *m_ScriptFile, ScriptID(component.script), allocator), allocator);
            for (const Fragment& fragment : component.fragments)
            {
                JSONValue copy(*fragment.fields, allocator);
                core::string error;
                m_Current = &file;
                m_CurrentScope = fragment.scope;
                const NamedReferenceResolver resolve = [this](const char* text, const core::string& className,
                                                               const core::string& fieldPath, int32_t& fileID, int64_t& pathID,
                                                               core::string& message) {
                    return Resolve(text, className, fieldPath, fileID, pathID, message);
                };
                if (!ResolveNamedReferences(layout->tree, copy, allocator, resolve, error))
                    return Fail(fragment.scope->source, Format("%s: %s", where.c_str(), error.c_str()));
                if (copy.HasMember("m_GameObject") || copy.HasMember("m_Script"))
                    return Fail(fragment.scope->source, Format("%s: m_GameObject and m_Script are set by the builder", where.c_str()));
                MergeJsonMembers(fields, copy, allocator);
            }
            InsertObject(file, component.id, component.type->className,
                         component.script != nullptr ? component.label.c_str() : nullptr, fields);
            FieldCheck check;
            check.layout = layout;
            check.object = (*file.document)["objects"].Size() - 1;
            check.where = where;
            check.source = component.fragments.empty() ? file.source : component.fragments.back().scope->source;
            file.checks.push_back(check);
        }
        for (SourceObject* child : object.children)
            if (!EmitObject(*child, file, path + "/" + child->name))
                return false;
        return true;
    }

    // The object-list loader checks the fields against the layout too; its message names the
    // field, this one the place.
    bool CheckFields(OutFile& file)
    {
        const JSONValue& objects = (*file.document)["objects"];
        for (const FieldCheck& check : file.checks)
        {
            core::string error;
            JSONDocument probe;
            probe.CopyFrom(check.layout->defaults, probe.GetAllocator());
            MergeJsonMembers(probe, objects[rapidjson::SizeType(check.object)]["fields"], probe.GetAllocator());
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            dynamic_array<EncodedReference> references(kMemTempAlloc);
            if (!EncodeStoredData(check.layout->tree, probe, bytes, references, error))
                return Fail(check.source, Format("%s: %s", check.where.c_str(), error.c_str()));
        }
        return true;
    }

    // ---------------------------------------------------------------- references

    void NoteUse(OutFile& target, int64_t id)
    {
        // What a level refers to in another file goes into its scene's preload data.
        if (m_Current == nullptr || strncmp(m_Current->name.c_str(), "level", 5) != 0 || &target == m_Current)
            return;
        for (const auto& entry : m_Current->preload)
            if (entry.first == &target && entry.second == id)
                return;
        m_Current->preload.push_back(std::make_pair(&target, id));
    }

    int64_t ScriptID(ScriptingClassPtr klass)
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

    bool Resolve(const char* text, const core::string& className, const core::string& fieldPath, int32_t& fileID, int64_t& pathID,
                 core::string& error)
    {
        core::string path(text);
        core::string label;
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

    SourceObject* FindInScope(const Scope& scope, const core::string& path)
    {
        const size_t slash = path.find('/');
        const core::string first(path.c_str(), slash == core::string::npos ? path.size() : slash);
        const core::string rest(slash == core::string::npos ? "" : path.c_str() + slash + 1);
        SourceObject* root = nullptr;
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

    // Whether a field that holds className takes an object of type (with script for a behaviour).
    static bool Accepts(const core::string& className, const RTTI* type, ScriptingClassPtr script)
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

    // The object itself, its transform or one of its components, as label or the field's class
    // asks; false when none of them is of the class the field holds.
    static bool SelectTarget(SourceObject& object, const core::string& label, const core::string& givenClass, int64_t& id)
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

    // Script fields name the class they hold as "$Name"; the managed wrappers of engine classes
    // ("$GameObject", "$Transform", "$Object") stand for the engine class itself.
    static core::string EngineClassOf(const core::string& className)
    {
        if (className.size() > 1 && className[0] == '$' && FindTypeByName(className.c_str() + 1) != nullptr)
            return core::string(className.c_str() + 1);
        return className;
    }

    AssetRecord* FindAsset(const core::string& key)
    {
        auto found = m_AssetsByKey.find(key.c_str());
        return found != m_AssetsByKey.end() ? found->second : nullptr;
    }

    bool ResolveAsset(const core::string& path, const core::string& label, const core::string& givenClass, const core::string& fieldPath,
                      int32_t& fileID, int64_t& pathID, core::string& error)
    {
        const core::string className = EngineClassOf(givenClass);
        const size_t hash = path.find('#');
        const core::string file(path.c_str(), hash == core::string::npos ? path.size() : hash);
        std::error_code ignored;
        // An asset recorded already was found on disk when it was first named.
        AssetRecord* asset = FindAsset(path);
        if (asset == nullptr && (!IsContentPath(file) || !fs::is_regular_file(m_Folder / file.c_str(), ignored)))
        {
            error = Format("%s: \"%s\" names no asset source", fieldPath.c_str(), path.c_str());
            return false;
        }
        if (asset == nullptr)
        {
            const bool text = hash == core::string::npos && (EndsWith(file, ".txt") || EndsWith(file, ".xml"));
            const bool table = EndsWith(file, ".table") && hash != core::string::npos;
            const bool prefab = EndsWith(file, ".prefab") && hash == core::string::npos;
            const bool material = FieldAssetClass(file) != nullptr && hash == core::string::npos;
            const GeneratedAssetKind generated = hash == core::string::npos ? GeneratedKindOfSource(file) : GeneratedAssetKind::None;
            if (!text && !table && !prefab && !material && generated == GeneratedAssetKind::None)
            {
                error = Format("%s: \"%s\" is no asset this build can write (text assets, text tables, physic materials, "
                               "materials, animation clips, GUI skins, textures, audio clips, meshes, shaders, fonts and prefabs)",
                               fieldPath.c_str(), path.c_str());
                return false;
            }
            if (table)
            {
                const core::string part(path.c_str() + hash + 1);
                if (part != "table0" && part != "table1" && part != "long0" && part != "long1")
                {
                    error = Format("%s: a text table gives \"#table0\", \"#table1\", \"#long0\" and \"#long1\", not \"#%s\"",
                                   fieldPath.c_str(), part.c_str());
                    return false;
                }
            }
            asset = ZELKO_NEW(AssetRecord, kMemTempAlloc)();
            asset->key = path;
            m_Assets.push_back(asset);
            m_AssetsByKey.emplace(asset->key.c_str(), asset);
            asset->file = m_SharedFile;
            asset->kind = generated;
            if (prefab)
            {
                const Scope* saved = m_CurrentScope;
                asset->prefabRoot = InstantiatePrefab(file, saved->source, fieldPath, 0);
                m_CurrentScope = saved;
                if (asset->prefabRoot == nullptr)
                {
                    error = Format("%s: the prefab \"%s\" can't be made", fieldPath.c_str(), path.c_str());
                    return false;
                }
                AssignIDs(*asset->prefabRoot, *asset->file);
                asset->id = asset->prefabRoot->gameObjectID;
            }
            else
                asset->id = asset->file->nextID++;
            m_PendingAssets.push_back(asset);
        }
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
            if (!label.empty() || (className != assetClass && className != "Object" && className != "NamedObject" &&
                                   !(className == "Motion" && strcmp(assetClass, "AnimationClip") == 0)))
            {
                error = Format("%s: \"%s\" is a %s, the field holds a %s", fieldPath.c_str(), path.c_str(), assetClass,
                               className.c_str());
                return false;
            }
        }
        else if (!label.empty() || (className != "TextAsset" && className != "Object" && className != "EditorExtension" &&
                                    className != "NamedObject"))
        {
            error = Format("%s: \"%s\" is a TextAsset, the field holds a %s", fieldPath.c_str(), path.c_str(), className.c_str());
            return false;
        }
        NoteUse(*asset->file, id);
        fileID = FileIDOf(*m_Current, *asset->file);
        pathID = id;
        return true;
    }

    bool EmitAsset(AssetRecord& asset)
    {
        OutFile* saved = m_Current;
        m_Current = asset.file;
        bool ok = true;
        if (asset.prefabRoot != nullptr)
            ok = EmitObject(*asset.prefabRoot, *asset.file, asset.prefabRoot->name);
        else if (const GeneratedAssetRow* row = GeneratedRowOf(asset.kind))
            ok = (this->*row->writer)(asset);
        else if (EndsWith(asset.key, ".material"))
            ok = EmitMaterial(asset);
        else if (const char* assetClass = FieldAssetClass(asset.key))
        {
            // {"<field>": value, ...}: the asset's stored fields by their names.
            const JSONDocument* source = ParseDocument(asset.key);
            ok = source != nullptr;
            if (ok)
            {
                JSONAllocator& allocator = asset.file->document->GetAllocator();
                JSONValue fields(*source, allocator);
                fields.AddMember("m_Name", JSONValue(fs::path(asset.key.c_str()).stem().c_str(), allocator), allocator);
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
                fields.AddMember("m_Script", JSONValue(text.c_str(), rapidjson::SizeType(text.size()), allocator), allocator);
                InsertObject(*asset.file, asset.id, "TextAsset", nullptr, fields);
            }
        }
        m_Current = saved;
        return ok;
    }

    // A GUI skin from its source: the skin's stored fields by name (styles as objects of their
    // fields, the custom styles as "m_CustomStyles"), checked against the skin's layout.
    bool EmitSkin(AssetRecord& asset)
    {
        const JSONDocument* source = ParseDocument(asset.key);
        if (source == nullptr)
            return false;
        ScriptingClassPtr skinClass = FindBehaviourScriptClass("ZelkoEngine.GUISkin");
        const ClassLayout* layout = skinClass != nullptr ? m_Layouts.Of(MonoBehaviour::GetTypeStatic(), skinClass) : nullptr;
        if (layout == nullptr)
            return Fail(SourcePath(asset.key), "the GUI skin class gives no stored layout");
        JSONAllocator& allocator = asset.file->document->GetAllocator();
        JSONValue fields(*source, allocator);
        if (fields.HasMember("m_GameObject") || fields.HasMember("m_Script"))
            return Fail(SourcePath(asset.key), "m_GameObject and m_Script are set by the builder");
        if (!fields.HasMember("m_Name"))
            fields.AddMember("m_Name", JSONValue(fs::path(asset.key.c_str()).stem().c_str(), allocator), allocator);
        JSONValue none(rapidjson::kObjectType);
        none.AddMember("m_FileID", JSONValue(0), allocator);
        none.AddMember("m_PathID", JSONValue(int64_t(0)), allocator);
        fields.AddMember("m_GameObject", none, allocator);
        fields.AddMember("m_Script", ReferenceValue(*asset.file, *m_ScriptFile, ScriptID(skinClass), allocator), allocator);
        core::string error;
        // The styles' backgrounds (and the skin's font) name their assets by source path.
        m_Current = asset.file;
        const NamedReferenceResolver resolve = [this](const char* text, const core::string& className, const core::string& fieldPath,
                                                       int32_t& fileID, int64_t& pathID, core::string& message) {
            return ResolveAsset(core::string(text), core::string(), className, fieldPath, fileID, pathID, message);
        };
        if (!ResolveNamedReferences(layout->tree, fields, allocator, resolve, error))
            return Fail(SourcePath(asset.key), error);
        JSONDocument probe;
        probe.CopyFrom(layout->defaults, probe.GetAllocator());
        MergeJsonMembers(probe, fields, probe.GetAllocator());
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        dynamic_array<EncodedReference> references(kMemTempAlloc);
        if (!EncodeStoredData(layout->tree, probe, bytes, references, error))
            return Fail(SourcePath(asset.key), error);
        InsertObject(*asset.file, asset.id, "MonoBehaviour", "ZelkoEngine.GUISkin", fields);
        return true;
    }

    // A material from its readable source (MaterialSource.h): the shader by source path or by
    // the name a shader source gives, textures by source path.
    bool EmitMaterial(AssetRecord& asset)
    {
        const JSONDocument* source = ParseDocument(asset.key);
        if (source == nullptr)
            return false;
        JSONAllocator& allocator = asset.file->document->GetAllocator();
        OutFile* file = asset.file;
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
            if (!EndsWith(path, ".shader") && !(IsContentPath(path) && fs::is_regular_file(m_Folder / shader, ignored)))
                path = FindShaderSourceByName(core::string(m_Folder.c_str()), shader);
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

    // A texture from its image source (GeneratedAssets.h), named after the source file.
    bool EmitTexture(AssetRecord& asset)
    {
        core::string bytes;
        if (!ReadText(m_Folder / asset.key.c_str(), bytes))
            return Fail(SourcePath(asset.key), "can't be read");
        GeneratedImage image;
        core::string error;
        if (!MakeTextureImage(fs::path(asset.key.c_str()).extension().c_str(), bytes, image, error))
            return Fail(SourcePath(asset.key), error);
        JSONAllocator& allocator = asset.file->document->GetAllocator();
        JSONValue fields(rapidjson::kObjectType);
        fields.AddMember("m_Name", JSONValue(fs::path(asset.key.c_str()).stem().c_str(), allocator), allocator);
        WriteTextureFields(image, fields, allocator);
        InsertObject(*asset.file, asset.id, "Texture2D", nullptr, fields);
        return true;
    }

    // An audio clip named after its sound source, its samples in its file's resource file.
    bool EmitSound(AssetRecord& asset)
    {
        const JSONDocument* source = ParseDocument(asset.key);
        if (source == nullptr)
            return false;
        JSONAllocator& allocator = asset.file->document->GetAllocator();
        JSONValue fields(rapidjson::kObjectType);
        fields.AddMember("m_Name", JSONValue(fs::path(asset.key.c_str()).stem().c_str(), allocator), allocator);
        core::string error;
        if (!WriteSoundClip(*source, asset.key, SoundResourceFileName(asset.file->name), asset.file->resource, fields, allocator, error))
            return Fail(SourcePath(asset.key), error);
        InsertObject(*asset.file, asset.id, "AudioClip", nullptr, fields);
        return true;
    }

    // A mesh named after its source, stored as the engine's mesh writes it (MeshSource.h).
    bool EmitMesh(AssetRecord& asset)
    {
        const JSONDocument* source = ParseDocument(asset.key);
        if (source == nullptr)
            return false;
        JSONAllocator& allocator = asset.file->document->GetAllocator();
        JSONValue fields(rapidjson::kObjectType);
        core::string error;
        if (!MakeMeshFields(*source, fs::path(asset.key.c_str()).stem().c_str(), m_Layouts, fields, allocator, error))
            return Fail(SourcePath(asset.key), error);
        InsertObject(*asset.file, asset.id, "Mesh", nullptr, fields);
        return true;
    }

    // A shader compiled from its source (ShaderCompiler.h); its non-modifiable textures are
    // named by source path.
    bool EmitShader(AssetRecord& asset)
    {
        JSONAllocator& allocator = asset.file->document->GetAllocator();
        JSONValue fields(rapidjson::kObjectType);
        std::string message;
        std::string shown(asset.key.c_str());
        shown.resize(shown.size() - strlen(".shader"));
        if (!m_Shaders->Compile(SourcePath(asset.key).c_str(), shown, fields, allocator, message))
        {
            ErrorString(message.c_str());
            return false;
        }
        if (fields.HasMember("m_NonModifiableTextures") && fields["m_NonModifiableTextures"].IsArray() && !fields["m_NonModifiableTextures"].Empty())
        {
            const ClassLayout* layout = m_Layouts.Of(FindTypeByName("Shader"));
            core::string error;
            m_Current = asset.file;
            const NamedReferenceResolver resolve = [this](const char* text, const core::string& className, const core::string& fieldPath,
                                                           int32_t& fileID, int64_t& pathID, core::string& failure) {
                return ResolveAsset(core::string(text), core::string(), className, fieldPath, fileID, pathID, failure);
            };
            if (layout == nullptr || !ResolveNamedReferences(layout->tree, fields, allocator, resolve, error))
                return Fail(SourcePath(asset.key), error);
        }
        InsertObject(*asset.file, asset.id, "Shader", nullptr, fields);
        return true;
    }

    // A dynamic font from its source {"face": "<face of the fonts package>"}, named after the
    // source file, with the glyph texture it fills at run time beside it. The face is checked with
    // every font source (CheckGeneratedAssets) and its bytes stored where the data is written.
    bool EmitFont(AssetRecord& asset)
    {
        const JSONDocument* source = ParseDocument(asset.key);
        if (source == nullptr)
            return false;
        if (!source->IsObject() || source->MemberCount() != 1 || !source->HasMember("face") || !(*source)["face"].IsString())
            return Fail(SourcePath(asset.key), "a font source is {\"face\": \"<face of the fonts package>\"}");
        JSONAllocator& allocator = asset.file->document->GetAllocator();
        const core::string name(fs::path(asset.key.c_str()).stem().c_str());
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
        InsertObject(*asset.file, textureID, "Texture2D", nullptr, texture);
        return true;
    }

    // A text asset's name and text: a text file whole, or one of a text table's four texts.
    bool AssetText(const core::string& key, core::string& name, core::string& text)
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
        if (!table.Parse(source, error))
            return Fail(SourcePath(file), error);
        const core::string part(key.c_str() + hash + 1);
        const int language = part.back() - '0';
        name = name + "_" + part;
        text = part[0] == 't' ? table.WriteXml(language, GameNames::KeyedTextPathPrefix) : table.longText.texts[language];
        return true;
    }

    // ---------------------------------------------------------------- managers

    bool WriteScriptFile()
    {
        JSONAllocator& allocator = m_ScriptFile->document->GetAllocator();
        JSONValue assets(rapidjson::kArrayType);
        for (const auto& [klass, id] : m_Scripts)
            assets.PushBack(ReferenceValue(*m_ScriptFile, *m_ScriptFile, id, allocator), allocator);
        JSONValue preload(rapidjson::kObjectType);
        preload.AddMember("m_Assets", assets, allocator);
        InsertObject(*m_ScriptFile, 1, "PreloadData", nullptr, preload);
        for (const auto& [klass, id] : m_Scripts)
        {
            JSONValue fields(rapidjson::kObjectType);
            fields.AddMember("m_Name", JSONValue(GetScriptingClassName(klass), allocator), allocator);
            fields.AddMember("m_ClassName", JSONValue(GetScriptingClassName(klass), allocator), allocator);
            fields.AddMember("m_Namespace", JSONValue(GetScriptingClassNamespace(klass), allocator), allocator);
            fields.AddMember("m_AssemblyName", JSONValue(StoredAssemblyName(klass).c_str(), allocator), allocator);
            InsertObject(*m_ScriptFile, id, "MonoScript", nullptr, fields);
        }
        return true;
    }

    bool WriteManagers()
    {
        const JSONDocument* document = ParseDocument(kManagersName);
        if (document == nullptr)
            return false;
        const core::string source = SourcePath(kManagersName);
        OutFile* file = NewFile(kManagersFile, source);
        // The file's first external is the scripts' file, as the player's managers expect.
        FileIDOf(*file, *m_ScriptFile);
        JSONAllocator& allocator = file->document->GetAllocator();
        GameManagerTable& table = GetGameManagerTable();
        dynamic_array<std::pair<int, const JSONValue*> > slots(kMemTempAlloc);
        for (JSONValue::ConstMemberIterator m = document->MemberBegin(); m != document->MemberEnd(); ++m)
        {
            const char* name = m->name.GetString();
            int slot = -1;
            for (int i = 0; i < kGlobalManagerSlotCount; ++i)
                if (table.types[i] != nullptr && strcmp(table.types[i]->className, name) == 0)
                    slot = i;
            if (slot < 0)
                return Fail(source, Format("\"%s\" is no global manager", name));
            if (!m->value.IsObject())
                return Fail(source, Format("%s: the fields must be an object", name));
            slots.push_back(std::make_pair(slot, &m->value));
        }
        std::sort(slots.begin(), slots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [slot, given] : slots)
        {
            const char* name = table.types[slot]->className;
            JSONValue fields(*given, allocator);
            if (strcmp(name, "BuildSettings") == 0)
            {
                if (fields.HasMember("scenes"))
                    return Fail(source, "BuildSettings: the scenes come from Scenes.list");
                JSONValue scenes(rapidjson::kArrayType);
                for (const core::string& scene : m_Scenes)
                    scenes.PushBack(JSONValue(StoredScenePath(scene).c_str(), allocator), allocator);
                fields.AddMember("scenes", scenes, allocator);
            }
            else if (strcmp(name, "TagManager") == 0)
            {
                if (fields.HasMember("tags") || fields.HasMember("layers"))
                    return Fail(source, "TagManager: the tags and layers come from the game's names table");
                JSONValue tags(rapidjson::kArrayType);
                for (const core::string& tag : m_Tags)
                    tags.PushBack(JSONValue(tag.c_str(), allocator), allocator);
                fields.AddMember("tags", tags, allocator);
                JSONValue layers(rapidjson::kArrayType);
                for (int i = 0; i < TagManager::kLayerCount; ++i)
                {
                    const char* layerName = "";
                    for (const BuiltinName& builtin : kBuiltinLayers)
                        if (builtin.id == i)
                            layerName = builtin.name;
                    for (const auto& layer : m_Layers)
                        if (layer.second == i)
                            layerName = layer.first.c_str();
                    layers.PushBack(JSONValue(layerName, allocator), allocator);
                }
                fields.AddMember("layers", layers, allocator);
            }
            else if (strcmp(name, "MonoManager") == 0)
            {
                if (fields.HasMember("m_Scripts"))
                    return Fail(source, "MonoManager: the scripts are those the scenes use");
                JSONValue scripts(rapidjson::kArrayType);
                for (const auto& [klass, id] : m_Scripts)
                    scripts.PushBack(ReferenceValue(*file, *m_ScriptFile, id, allocator), allocator);
                fields.AddMember("m_Scripts", scripts, allocator);
            }
            // A manager names assets by their source paths (the graphics settings' shaders); they
            // live beside the scripts, in the file the player loads whole with the managers.
            if (const ClassLayout* layout = m_Layouts.Of(table.types[slot], nullptr))
            {
                m_Current = file;
                m_SharedFile = m_ScriptFile;
                const NamedReferenceResolver resolve = [this](const char* text, const core::string& className,
                                                               const core::string& fieldPath, int32_t& fileID, int64_t& pathID,
                                                               core::string& message) {
                    return ResolveAsset(core::string(text), core::string(), className, fieldPath, fileID, pathID, message);
                };
                core::string error;
                if (!ResolveNamedReferences(layout->tree, fields, allocator, resolve, error))
                    return Fail(source, Format("%s: %s", name, error.c_str()));
            }
            InsertObject(*file, slot + 1, name, nullptr, fields);
        }
        while (m_Pending < m_PendingAssets.size())
            if (!EmitAsset(*m_PendingAssets[m_Pending++]))
                return false;
        return true;
    }

    // Every text table is checked, also one no scene uses yet: its texts are shipped data.
    bool CheckTextTables()
    {
        std::error_code error;
        std::vector<fs::path> tables;
        for (fs::recursive_directory_iterator it(m_Folder, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file(error) && it->path().extension() == ".table")
                tables.push_back(it->path());
        std::sort(tables.begin(), tables.end());
        for (const fs::path& path : tables)
        {
            core::string text;
            if (!ReadText(path, text))
                return Fail(core::string(path.c_str()), "can't be read");
            TextTableSource table;
            core::string message;
            if (!table.Parse(text, message))
                return Fail(core::string(path.c_str()), message);
        }
        return true;
    }

    // Every texture, mesh, sound and font source is made at each build, so a broken one fails
    // now, whether a scene uses it or not; textures and sounds are written where a scene uses
    // them, the rest is kept in the builder's own form until the engine classes that store it
    // exist.
    bool CheckGeneratedAssets()
    {
        std::error_code error;
        std::vector<fs::path> sources;
        for (fs::recursive_directory_iterator it(m_Folder, error), end; !error && it != end; it.increment(error))
        {
            const fs::path extension = it->path().extension();
            if (it->is_regular_file(error) && (extension == ".texture" || extension == ".png" || extension == ".mesh" ||
                                               extension == ".sound" || extension == ".font"))
                sources.push_back(it->path());
        }
        std::sort(sources.begin(), sources.end());
        size_t images = 0, meshes = 0, sounds = 0, fonts = 0;
        for (const fs::path& path : sources)
        {
            const core::string where(path.c_str());
            core::string text;
            if (!ReadText(path, text))
                return Fail(where, "can't be read");
            core::string message;
            const fs::path extension = path.extension();
            if (extension == ".png")
            {
                GeneratedImage image;
                if (!DecodePngImage(reinterpret_cast<const uint8_t*>(text.c_str()), text.size(), image, message))
                    return Fail(where, message);
                ++images;
                continue;
            }
            JSONDocument description;
            ParseJSON(description, text.c_str());
            if (description.HasParseError())
                return Fail(where, Format("not valid JSON (at byte %zu)", size_t(description.GetErrorOffset())));
            if (!CheckUniqueMembers(description, message))
                return Fail(where, message);
            bool made = false;
            if (extension == ".texture")
            {
                GeneratedImage image;
                made = MakeImage(description, image, message);
                images += made ? 1 : 0;
            }
            else if (extension == ".mesh")
            {
                GeneratedMesh mesh;
                made = MakeMesh(description, mesh, message);
                meshes += made ? 1 : 0;
            }
            else if (extension == ".sound")
            {
                GeneratedSound sound;
                made = MakeSound(description, sound, message);
                sounds += made ? 1 : 0;
            }
            else
            {
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                if (!description.IsObject() || !description.HasMember("face") || !description["face"].IsString())
                    return Fail(where, "a font source is {\"face\": \"<face of the fonts package>\"}");
                made = ReadFontFace(description["face"].GetString(), bytes, message);
                fonts += made ? 1 : 0;
            }
            if (!made)
                return Fail(where, message);
        }
        if (!sources.empty())
            printf("made %zu images, %zu meshes, %zu sounds and %zu fonts\n",
                   images, meshes, sounds, fonts);
        return true;
    }

    // ---------------------------------------------------------------- names check

    static bool Holds(const SourceObject& object, const GameNameEntry& name, int tag)
    {
        if (name.kind == kGameNameObject ? object.name == name.text : object.tag == tag)
            return true;
        for (const SourceObject* child : object.children)
            if (Holds(*child, name, tag))
                return true;
        return false;
    }

    bool CheckRequiredNames()
    {
        const core::string listPath = SourcePath(kRequiredNamesName);
        std::error_code ignored;
        if (!fs::exists(listPath.c_str(), ignored))
            return true;
        core::string text;
        if (!ReadText(listPath.c_str(), text))
            return Fail(listPath, "can't be read");
        size_t lineNumber = 0;
        for (const core::string& line : ListLines(text))
        {
            ++lineNumber;
            if (line.empty())
                continue;
            const size_t colon = line.find(':');
            if (colon == core::string::npos)
                return Fail(listPath, Format("line %zu: expected \"<scene>: <names>\"", lineNumber));
            const core::string sceneName(line.c_str(), colon);
            size_t scene = m_Scenes.size();
            for (size_t i = 0; i < m_Scenes.size(); ++i)
                if (SceneNameOfSource(m_Scenes[i]) == sceneName)
                    scene = i;
            if (scene == m_Scenes.size())
                return Fail(listPath, Format("line %zu: no listed scene is named \"%s\"", lineNumber, sceneName.c_str()));
            const char* cursor = line.c_str() + colon + 1;
            while (*cursor != '\0')
            {
                while (isspace((unsigned char)*cursor))
                    ++cursor;
                const char* begin = cursor;
                while (*cursor != '\0' && !isspace((unsigned char)*cursor))
                    ++cursor;
                if (begin == cursor)
                    break;
                const core::string identifier(begin, size_t(cursor - begin));
                const GameNameEntry* name = FindGameName(identifier.c_str());
                if (name == nullptr || (name->kind != kGameNameObject && name->kind != kGameNameTag))
                    return Fail(listPath, Format("line %zu: \"%s\" is no object name or tag of the names table", lineNumber,
                                                 identifier.c_str()));
                int tag = -1;
                if (name->kind == kGameNameTag)
                    TagID(name->text, tag);
                bool held = false;
                for (const SourceObject* root : *m_SceneRoots[scene])
                    held = held || Holds(*root, *name, tag);
                if (!held)
                    return Fail(SourcePath(m_Scenes[scene]),
                                Format("the scene holds no object %s \"%s\" (%s), which %s asks for",
                                       name->kind == kGameNameObject ? "named" : "tagged", name->text, name->identifier,
                                       kRequiredNamesName));
            }
        }
        return true;
    }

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
    const Scope* m_CurrentScope = nullptr;
};

const GeneratedAssetRow Compiler::s_GeneratedAssetRows[6] = {
    {GeneratedAssetKind::Skin, {".guiskin"}, "a GUI skin", {"$GUISkin", "$ScriptableObject", "MonoBehaviour", "Object"}, &Compiler::EmitSkin},
    {GeneratedAssetKind::Texture, {".texture", ".png"}, "a Texture2D", {"Texture2D", "Texture", "Object", "NamedObject", "EditorExtension"},
     &Compiler::EmitTexture},
    {GeneratedAssetKind::Shader, {".shader"}, "a Shader", {"Shader", "Object", "NamedObject", "EditorExtension"}, &Compiler::EmitShader},
    {GeneratedAssetKind::Sound, {".sound"}, "an AudioClip", {"AudioClip", "SampleClip", "Object", "NamedObject", "EditorExtension"},
     &Compiler::EmitSound},
    {GeneratedAssetKind::Font, {".font"}, "a Font", {"Font", "Object", "NamedObject", "EditorExtension"}, &Compiler::EmitFont},
    {GeneratedAssetKind::Mesh, {".mesh"}, "a Mesh", {"Mesh", "Object", "NamedObject", "EditorExtension"}, &Compiler::EmitMesh},
};
}

core::string SceneNameOfSource(const core::string& sourcePath)
{
    return core::string(fs::path(sourcePath.c_str()).stem().c_str());
}

core::string StoredScenePath(const core::string& sourcePath)
{
    const fs::path path(sourcePath.c_str());
    fs::path stored = fs::path("Assets") / path.parent_path() / (path.stem().string() + ".zelko");
    return core::string(stored.c_str());
}

bool CompileContent(const core::string& contentFolder, ClassLayouts& layouts, dynamic_array<CompiledFile>& out,
                    const ContentCheckedBefore& checkedBefore, ShaderCompiler* shaders)
{
    Compiler compiler(contentFolder, layouts, shaders);
    const bool ok = compiler.Run(out, checkedBefore);
    if (!ok)
        FreeCompiledFiles(out);
    return ok;
}

void FreeCompiledFiles(dynamic_array<CompiledFile>& files)
{
    for (CompiledFile& file : files)
        if (file.document != nullptr)
            ZELKO_DELETE(file.document, kMemTempAlloc);
    files.clear();
}
