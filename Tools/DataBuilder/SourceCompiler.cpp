/*
 * Compiles a content folder into a set of JSON documents and resource bytes, one OutFile for each
 * data file. Run drives it: it reads the scene list and the names table, compiles the scenes in
 * list order, checks the result as a whole, writes the script file and managers, and then hands
 * the documents to the caller. Records, parsed sources and files are held in member lists that the
 * destructor frees. Errors are logged through Fail, whose false travels up and ends the build at
 * the first refusal.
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
#include "Tools/DataBuilder/GeneratedAssets.h"
#include "Tools/DataBuilder/SoundSource.h"
#include "Tools/DataBuilder/MaterialSource.h"
#include "Tools/DataBuilder/MeshSource.h"
#include "Tools/DataBuilder/ResourceFile.h"
#include "Tools/DataBuilder/TextTableSource.h"
#include "Tools/DataBuilder/TypeTreeJson.h"
#include "Tools/DataBuilder/UniqueMembers.h"

namespace ContentBuild
{
// The objects were made with ZELKO_NEW under kMemBuildRecords and are deleted under the same
// label.
SourceCompiler::~SourceCompiler()
{
    for (SourceObject* object : m_Objects)
        ZELKO_DELETE(object, kMemBuildRecords);
    for (Scope* scope : m_Scopes)
        ZELKO_DELETE(scope, kMemBuildRecords);
    for (JSONDocument* document : m_Documents)
        ZELKO_DELETE(document, kMemBuildRecords);
    for (AssetRecord* asset : m_Assets)
        ZELKO_DELETE(asset, kMemBuildRecords);
    for (OutFile* file : m_Files)
    {
        // Run sets the pointer to null when it gives a document to the caller, so only documents
        // still held here are deleted; after a failed run that is all of them.
        if (file->document != nullptr)
            ZELKO_DELETE(file->document, kMemBuildRecords);
        ZELKO_DELETE(file, kMemBuildRecords);
    }
    for (std::vector<SourceObject*>* roots : m_RootLists)
        ZELKO_DELETE(roots, kMemBuildRecords);
}

// out is filled only after the checks of all files have passed, so a refusal up to that point
// leaves it as it was. The order of the steps matters: the whole-content checks need all scenes
// compiled, and the list of externals must be complete before it is added to a document.
bool SourceCompiler::Run(dynamic_array<CompiledFile>& out, const ContentCheckedBefore& checked, const GeneratedSourceChecks* generatedChecks)
{
    m_GeneratedChecks = generatedChecks;
    if (!ReadSceneList() || !LoadTagsAndLayers())
        return false;
    // Made before the scenes are compiled, while WriteScriptFile completes it after them.
    m_ScriptFile = NewFile(kManagerAssetsFile, (m_Folder / kSceneListName).c_str());
    m_ScriptFile->nextID = 2; // 1 is its preload data
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (!CompileScene(i))
            return false;
    if (!CheckRequiredNames() || !CheckOneListenerPerScene() || !CheckTextTables() || !CheckGeneratedAssets() || !WriteScriptFile() || !WriteManagers())
        return false;
    // Externals go in after the last writing step, since each file's list may grow until then. The
    // strings are copied into the document's own allocator, so they live as long as the document
    // does.
    for (OutFile* file : m_Files)
    {
        JSONValue externals(rapidjson::kArrayType);
        for (const core::string& external : file->externals)
            externals.PushBack(JSONValue(external.c_str(), file->document->GetAllocator()), file->document->GetAllocator());
        file->document->AddMember("externals", externals, file->document->GetAllocator());
    }
    // A separate pass from the handover below, so that ownership of no document has moved when a
    // later file fails. If the caller's checked returns true for a file, CheckFields is skipped
    // for it.
    for (OutFile* file : m_Files)
    {
        const CompiledFile compiled{file->name, file->source, file->document};
        if ((checked == nullptr || !checked(compiled)) && !CheckFields(*file))
            return false;
    }
    // From here the caller owns the documents; clearing the pointer keeps the destructor from
    // deleting them a second time.
    for (OutFile* file : m_Files)
    {
        out.push_back(CompiledFile{file->name, file->source, file->document});
        file->document = nullptr;
    }
    // Resource files follow all the data files in out and carry bytes with a null document. The
    // swap hands the bytes over without copying them and leaves the file's own array to be freed
    // with it.
    for (OutFile* file : m_Files)
        if (!file->resource.empty())
        {
            out.push_back(CompiledFile{ResourceFileName(file->name), file->source, nullptr});
            out.back().bytes.swap(file->resource);
        }
    return AddSceneGIFolders(out);
}

// Returns false in all cases, so a caller can log and refuse in one statement: return Fail(...).
bool SourceCompiler::Fail(const core::string& source, const core::string& message)
{
    ErrorString(Format("%s: %s", source.c_str(), message.c_str()).c_str());
    return false;
}

// The file is in m_Files from the start, so the destructor frees it however the build ends. The
// order of creation is also the order in which Run outputs the files.
OutFile* SourceCompiler::NewFile(const char* name, const core::string& source)
{
    OutFile* file = ZELKO_NEW(OutFile, kMemBuildRecords)();
    file->name = name;
    file->source = source;
    file->document = NewBuildDocument();
    file->document->SetObject();
    file->document->AddMember("objects", JSONValue(rapidjson::kArrayType), file->document->GetAllocator());
    m_Files.push_back(file);
    return file;
}

// Parses a source once and gives the same document to later callers, who must not delete it. The
// key is the path as written, and failures are not remembered: asking again for a bad source reads
// it and logs its error again.
const JSONDocument* SourceCompiler::ParseDocument(const core::string& relative)
{
    auto parsed = m_Parsed.find(relative.c_str());
    if (parsed != m_Parsed.end())
        return parsed->second;
    const JSONDocument* document = ParseNewDocument(relative);
    if (document != nullptr)
        m_Parsed.emplace(relative.c_str(), document);
    return document;
}

// Returns null after logging the reason, so callers needn't report it again. The checks go from
// outer form to detail: readable, valid JSON, an object, no member named twice.
const JSONDocument* SourceCompiler::ParseNewDocument(const core::string& relative)
{
    core::string text;
    const core::string path = SourcePath(relative);
    if (!ReadText(path.c_str(), text))
    {
        Fail(path, "can't be read");
        return nullptr;
    }
    JSONDocument* document = NewBuildDocument();
    // Listed before parsing, so that a document refused below is still freed by the destructor.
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

// Checks the list in both directions: each line must name an existing scene source, and each scene
// source found in the folder must be listed. The order of the lines is kept in m_Scenes and is the
// order in which scenes are compiled.
bool SourceCompiler::ReadSceneList()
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
        // Compares scene names as well as paths, so two different sources that give the same scene
        // name are refused too.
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
        // Made relative to the content folder, because the lines of the list are written that way
        // and the comparison is by exact text.
        const core::string relative(fs::relative(it->path(), m_Folder).c_str());
        bool listed = false;
        for (const core::string& scene : m_Scenes)
            listed = listed || scene == relative;
        if (!listed)
            return Fail(listPath, Format("the scene source \"%s\" is not listed", relative.c_str()));
    }
    return true;
}

// Splits the names table into tags and layers, each keeping table order. Numbers follow from that
// order, so inserting a name in the middle shifts those after it: the third layer gets
// kFirstUserLayer + 2. Entries of other kinds are passed over.
bool SourceCompiler::LoadTagsAndLayers()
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
            // Tested before the layer is added, so a table that fills the last index exactly is
            // accepted and one more is refused.
            if (nextLayer >= TagManager::kLayerCount)
                return Fail("Game/Names/GameNames.inc", "the names table has more layers than the tag manager holds");
            m_Layers.push_back(std::make_pair(core::string(names[i].text), nextLayer++));
        }
    }
    return true;
}

// Built-in tags are searched first and win over a table entry of the same name. A table tag's
// number is its position counted from kFirstUserTag, so the second one gets kFirstUserTag + 1. For
// an unknown name id is left unchanged.
bool SourceCompiler::TagID(const char* name, int& id) const
{
    // The comma expression in the return assigns the number and then yields true, whatever the
    // number is, so a tag numbered 0 still counts as found.
    for (const BuiltinName& tag : kBuiltinTags)
        if (strcmp(tag.name, name) == 0)
            return id = tag.id, true;
    for (size_t i = 0; i < m_Tags.size(); ++i)
        if (m_Tags[i] == name)
            return id = int(kFirstUserTag + i), true;
    return false;
}

// Searches in the same order as TagID, but each user layer carries the index that
// LoadTagsAndLayers gave it, so that must have run first. An unknown name leaves index unchanged.
bool SourceCompiler::LayerIndex(const char* name, uint32_t& index) const
{
    for (const BuiltinName& layer : kBuiltinLayers)
        if (strcmp(layer.name, name) == 0)
            return index = uint32_t(layer.id), true;
    for (const auto& layer : m_Layers)
        if (layer.first == name)
            return index = uint32_t(layer.second), true;
    return false;
}
}
