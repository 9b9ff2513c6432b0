/*
 * Writes the two files of a build that belong to no single scene, the script file and the global
 * managers' file, and checks sources that the scenes alone would not cover. Both writers work from
 * tables held in members, such as m_Scripts, m_Scenes, m_Tags and m_Layers, and need m_ScriptFile
 * to exist, so they have to run once those tables are complete. The checks build or parse each
 * source only to see whether it succeeds, or walk the object trees in m_SceneRoots. An error is
 * reported through Fail and ends the step at once.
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
#include <vector>
#include "Game/Names/GameNames.h"
#include "Modules/Audio/Public/AudioListener.h"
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
#include "Tools/DataBuilder/LightProbesSource.h"
#include "Runtime/Camera/LightProbes.h"
#include "Tools/DataBuilder/SoundSource.h"
#include "Tools/DataBuilder/MaterialSource.h"
#include "Tools/DataBuilder/MeshSource.h"
#include "Tools/DataBuilder/TextTableSource.h"
#include "Tools/DataBuilder/TypeTreeJson.h"
#include "Tools/DataBuilder/UniqueMembers.h"

namespace ContentBuild
{
// Makes two passes over m_Scripts: the first collects references for the preload object, the
// second inserts the script objects under the same ids. Object id 1 is taken by PreloadData, so no
// id in m_Scripts may be 1.
bool SourceCompiler::WriteScriptFile()
{
    JSONAllocator& allocator = m_ScriptFile->document->GetAllocator();
    JSONValue assets(rapidjson::kArrayType);
    for (const auto& [klass, id] : m_Scripts)
        assets.PushBack(ReferenceValue(*m_ScriptFile, *m_ScriptFile, id, allocator), allocator);
    JSONValue preload(rapidjson::kObjectType);
    // RapidJSON moves values on AddMember and PushBack, so assets is null after this call and
    // can't be filled any further.
    preload.AddMember("m_Assets", assets, allocator);
    InsertObject(*m_ScriptFile, 1, "PreloadData", nullptr, preload);
    for (const auto& [klass, id] : m_Scripts)
    {
        JSONValue fields(rapidjson::kObjectType);
        fields.AddMember("m_Name", JSONValue(GetScriptingClassName(klass), allocator), allocator);
        fields.AddMember("m_ClassName", JSONValue(GetScriptingClassName(klass), allocator), allocator);
        fields.AddMember("m_Namespace", JSONValue(GetScriptingClassNamespace(klass), allocator), allocator);
        // StoredAssemblyName returns a temporary here. Passing the allocator makes the JSON value
        // copy the text, which would otherwise dangle once the statement ends.
        fields.AddMember("m_AssemblyName", JSONValue(StoredAssemblyName(klass).c_str(), allocator), allocator);
        InsertObject(*m_ScriptFile, id, "MonoScript", nullptr, fields);
    }
    return true;
}

// Matches each member of the managers' source to a slot of the manager table, completes the
// managers whose data comes from the build, resolves named assets and then emits the assets this
// queued. A member that names no slot fails the build instead of being dropped.
bool SourceCompiler::WriteManagers()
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
        // Table entries may be null and have to be skipped before className is read.
        for (int i = 0; i < kGlobalManagerSlotCount; ++i)
            if (table.types[i] != nullptr && strcmp(table.types[i]->className, name) == 0)
                slot = i;
        if (slot < 0)
            return Fail(source, Format("\"%s\" is no global manager", name));
        if (!m->value.IsObject())
            return Fail(source, Format("%s: the fields must be an object", name));
        // Only a pointer to the parsed value is kept, so the document must stay alive and
        // unchanged until the second loop has copied the fields.
        slots.push_back(std::make_pair(slot, &m->value));
    }
    // Objects are inserted in slot order, so reordering the members of the source doesn't change
    // the output.
    std::sort(slots.begin(), slots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [slot, given] : slots)
    {
        const char* name = table.types[slot]->className;
        // A deep copy into the output file's allocator: the parsed document is const, and the
        // branches below add members to the fields.
        JSONValue fields(*given, allocator);
        if (strcmp(name, "BuildSettings") == 0)
        {
            // Members the build computes are refused in the source. RapidJSON's AddMember doesn't
            // look for an existing key, so adding one without this test would leave two members of
            // the same name.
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
            // The array index is the layer number, so every layer gets an entry and an unnamed one
            // gets an empty string. With names for layers 0 and 8 only, entries 1 to 7 are empty;
            // leaving them out would move the second name to index 1.
            for (int i = 0; i < TagManager::kLayerCount; ++i)
            {
                const char* layerName = "";
                for (const BuiltinName& builtin : kBuiltinLayers)
                    if (builtin.id == i)
                        layerName = builtin.name;
                // This runs after the built-in names, so an entry of m_Layers with the same number
                // replaces the built-in one.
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
            // The reference goes from the managers' file to the script file, unlike the preload
            // list, where the script file refers to itself.
            for (const auto& [klass, id] : m_Scripts)
                scripts.PushBack(ReferenceValue(*file, *m_ScriptFile, id, allocator), allocator);
            fields.AddMember("m_Scripts", scripts, allocator);
        }
        else if (strcmp(name, "ScriptMapper") == 0)
        {
            if (fields.HasMember("m_Shaders"))
                return Fail(source, "ScriptMapper: the shaders are every shader source of the content");
            // Every shader of the content under its name, named by source path like any asset.
            JSONValue shaders(rapidjson::kArrayType);
            // At this point "first" holds a plain path. The pairs must be added before the named
            // references are resolved below, or the paths would miss that step.
            for (const NamedShaderSource& shader : ShaderSources())
            {
                JSONValue pair(rapidjson::kObjectType);
                pair.AddMember("first", JSONValue(shader.path.c_str(), allocator), allocator);
                pair.AddMember("second", JSONValue(shader.name.c_str(), allocator), allocator);
                shaders.PushBack(pair, allocator);
            }
            JSONValue map(rapidjson::kObjectType);
            map.AddMember("m_ObjectToName", shaders, allocator);
            fields.AddMember("m_Shaders", map, allocator);
        }
        // A manager names assets by their source paths (the graphics settings' shaders); they
        // live beside the scripts, in the file the player loads whole with the managers.
        if (const ClassLayout* layout = m_Layouts.Of(table.types[slot], nullptr))
        {
            // ResolveAsset is given no file as an argument, so both members are set before the
            // resolver can run. Nothing in this function puts the former values back.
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
        // Object ids start at 1 while slots start at 0, so the manager in slot 0 becomes object 1
        // and the one in slot 4 becomes object 5.
        InsertObject(*file, slot + 1, name, nullptr, fields);
    }
    // The size is read again on each pass, so assets that are queued while another is emitted are
    // handled too. m_Pending is a member and moves on before the call, so no entry is emitted
    // twice.
    while (m_Pending < m_PendingAssets.size())
        if (!EmitAsset(*m_PendingAssets[m_Pending++]))
            return false;
    return true;
}

// Parses every .table source below the content folder and discards the result, so a broken table
// fails the build even if nothing else reads it.
bool SourceCompiler::CheckTextTables()
{
    std::error_code error;
    std::vector<fs::path> tables;
    for (fs::recursive_directory_iterator it(m_Folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && it->path().extension() == ".table")
            tables.push_back(it->path());
    // Directory iteration has no defined order. Sorting makes the same table the first to be
    // reported on every run.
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

// Gathers the asset sources by extension and makes each one unless this build or an earlier one
// already did. The made data is dropped at the end of its branch; only success, the message and
// the counts are kept.
bool SourceCompiler::CheckGeneratedAssets()
{
    std::error_code error;
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(m_Folder, error), end; !error && it != end; it.increment(error))
    {
        const fs::path extension = it->path().extension();
        // An extension added here also needs a branch in the chain below, where whatever is left
        // over is treated as a font, and a case in the count lambda, where whatever is left over
        // counts as an image.
        if (it->is_regular_file(error) && (extension == ".texture" || extension == ".png" || extension == ".mesh" ||
                                           extension == ".sound" || extension == ".font" || extension == ".lightprobes"))
            sources.push_back(it->path());
    }
    std::sort(sources.begin(), sources.end());
    size_t images = 0, meshes = 0, sounds = 0, fonts = 0, checkedBefore = 0;
    for (const fs::path& path : sources)
    {
        const fs::path extension = path.extension();
        // A source a scene used was made from the same bytes by this build already.
        const bool probes = extension == ".lightprobes";
        const std::string relativePath = path.lexically_relative(m_Folder).generic_string();
        // Used for sources that are skipped, so the totals still include them. Fonts never get
        // here because both skips exclude them, and light probes have no total.
        const auto count = [&] {
            if (!probes)
                ++(extension == ".mesh" ? meshes : extension == ".sound" ? sounds : images);
        };
        if (extension != ".font" && m_MadeSources.count(relativePath) != 0)
        {
            count();
            continue;
        }
        const core::string where(path.c_str());
        core::string text;
        if (!ReadText(path, text))
            return Fail(where, "can't be read");
        // A font is read from the system's faces, which may change between builds: it is always read.
        const bool shareable = extension != ".font" && m_GeneratedChecks != nullptr;
        // The lookup takes the content as well as the path, which is why the source has to be read
        // before it can be skipped.
        if (shareable && m_GeneratedChecks->passedBefore(core::string(relativePath.c_str()), text))
        {
            count();
            ++checkedBefore;
            continue;
        }
        core::string message;
        // A .png holds binary data, so it is decoded from its bytes and explicit size and must
        // leave the loop before the JSON parsing that the other kinds share.
        if (extension == ".png")
        {
            GeneratedImage image;
            if (!DecodePngImage(reinterpret_cast<const uint8_t*>(text.c_str()), text.size(), image, message))
                return Fail(where, message);
            ++images;
            if (shareable)
                m_GeneratedChecks->passed(core::string(relativePath.c_str()), text);
            continue;
        }
        JSONDocument description;
        ParseJSON(description, text.c_str());
        if (description.HasParseError())
            return Fail(where, Format("not valid JSON (at byte %zu)", size_t(description.GetErrorOffset())));
        // RapidJSON accepts an object with repeated keys, so the parse succeeding doesn't rule
        // them out.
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
        else if (probes)
        {
            LightProbeData data;
            dynamic_array<SphericalHarmonicsL2> coefficients(kMemTempAlloc);
            made = MakeLightProbes(description, data, coefficients, message);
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
            // The order of the tests matters: RapidJSON asserts when HasMember is called on a
            // value that is no object, or when a missing member is indexed.
            if (!description.IsObject() || !description.HasMember("face") || !description["face"].IsString())
                return Fail(where, "a font source is {\"face\": \"<face of the fonts package>\"}");
            made = ReadFontFace(description["face"].GetString(), bytes, message);
            fonts += made ? 1 : 0;
        }
        if (!made)
            return Fail(where, message);
        // Recorded only after success, so a source that failed is made again by the next build.
        if (shareable)
            m_GeneratedChecks->passed(core::string(relativePath.c_str()), text);
    }
    if (!sources.empty())
        printf("made %zu images, %zu meshes, %zu sounds and %zu fonts (%zu made by an earlier build)\n",
               images, meshes, sounds, fonts, checkedBefore);
    return true;
}

// Searches depth first, testing the object before its children. An object name is compared as text
// and ignores the tag argument; any other kind is compared by tag number, so the caller must have
// looked the tag up.
bool SourceCompiler::Holds(const SourceObject& object, const GameNameEntry& name, int tag)
{
    if (name.kind == kGameNameObject ? object.name == name.text : object.tag == tag)
        return true;
    for (const SourceObject* child : object.children)
        if (Holds(*child, name, tag))
            return true;
    return false;
}

// Checks the optional list of names that scenes must hold; without the file there is nothing to
// check. It uses m_SceneRoots with the indexes of m_Scenes, so the two must match entry for entry.
bool SourceCompiler::CheckRequiredNames()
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
        // Counted before empty lines are skipped, so the reported number is the one-based position
        // in the list.
        ++lineNumber;
        if (line.empty())
            continue;
        const size_t colon = line.find(':');
        if (colon == core::string::npos)
            return Fail(listPath, Format("line %zu: expected \"<scene>: <names>\"", lineNumber));
        // For "Town: Door Key" the colon is at index 4, so the scene is "Town" and the cursor
        // starts at index 5, from where the loop reads "Door" and then "Key". The scene's name
        // isn't trimmed and must match exactly.
        const core::string sceneName(line.c_str(), colon);
        // The scene count stands for "not found", as no valid index can equal it.
        size_t scene = m_Scenes.size();
        for (size_t i = 0; i < m_Scenes.size(); ++i)
            if (SceneNameOfSource(m_Scenes[i]) == sceneName)
                scene = i;
        if (scene == m_Scenes.size())
            return Fail(listPath, Format("line %zu: no listed scene is named \"%s\"", lineNumber, sceneName.c_str()));
        const char* cursor = line.c_str() + colon + 1;
        while (*cursor != '\0')
        {
            // The cast is needed because isspace is undefined for negative values, which a plain
            // char can hold for non-ASCII bytes.
            while (isspace((unsigned char)*cursor))
                ++cursor;
            const char* begin = cursor;
            while (*cursor != '\0' && !isspace((unsigned char)*cursor))
                ++cursor;
            // Reached when only spaces were left after the last name, or nothing at all after the
            // colon.
            if (begin == cursor)
                break;
            const core::string identifier(begin, size_t(cursor - begin));
            // The list gives identifiers of the names table, while the scene's objects are
            // compared by the entry's text or tag. The two can differ, so the error below prints
            // both.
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
            // Reported against the scene's source rather than the list, as the scene is what lacks
            // the object.
            if (!held)
                return Fail(SourcePath(m_Scenes[scene]),
                            Format("the scene holds no object %s \"%s\" (%s), which %s asks for",
                                   name->kind == kGameNameObject ? "named" : "tagged", name->text, name->identifier,
                                   kRequiredNamesName));
        }
    }
    return true;
}

// Counts on this object alone, since the caller visits the children itself. The type must be
// exactly AudioListener; a derived type would not be counted.
size_t SourceCompiler::CountListenersOn(const SourceObject& object)
{
    size_t count = 0;
    for (const SourceComponent& component : object.components)
        count += component.type == AudioListener::GetTypeStatic() ? 1 : 0;
    return count;
}

bool SourceCompiler::CheckOneListenerPerScene()
{
    // No scene has two pairs of ears; a scene with a main camera has them on that camera's object.
    int mainCameraTag = -1;
    TagID("MainCamera", mainCameraTag);
    for (size_t scene = 0; scene < m_Scenes.size(); ++scene)
    {
        size_t count = 0, onCamera = 0;
        bool hasCamera = false;
        // A stack of objects still to visit, copied from the roots so that the scene's own list
        // stays untouched.
        std::vector<const SourceObject*> open(m_SceneRoots[scene]->begin(), m_SceneRoots[scene]->end());
        while (!open.empty())
        {
            const SourceObject* object = open.back();
            open.pop_back();
            const size_t here = CountListenersOn(*object);
            count += here;
            if (object->tag == mainCameraTag)
            {
                hasCamera = true;
                onCamera += here;
            }
            // The children go on the stack after their parent was popped. The object pointer leads
            // into the scene's tree, not into this vector, so it stays valid when the vector
            // grows.
            open.insert(open.end(), object->children.begin(), object->children.end());
        }
        // Without a main camera, zero or one listener passes. With one, a single listener on
        // another object gives count 1 and onCamera 0 and fails, as does having no listener. Two
        // listeners fail in either case.
        if (count > 1 || (hasCamera && onCamera != 1))
            return Fail(SourcePath(m_Scenes[scene]),
                        Format("the scene holds %zu audio listeners, %zu on its main camera; a scene has exactly one, on its main camera", count,
                               onCamera));
    }
    return true;
}
}
