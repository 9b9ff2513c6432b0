#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/BuildMemory.h"
#include "Tools/DataBuilder/ComputeSource.h"
#include <algorithm>
#include <cstdarg>
#include <chrono>
#include <string>
#include <unordered_map>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/File/ArchiveStorageWriter.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/BaseClasses/AwakeFromLoadMode.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/CacheReaderBase.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Tools/DataBuilder/BuildCache.h"
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/ContentCompiler.h"
#include "Tools/DataBuilder/SharedBuildFolder.h"
#include "Tools/DataBuilder/ShaderToolRunner.h"
#include "Tools/DataBuilder/ContentSources.h"
#include "Tools/DataBuilder/GeneratedAssets.h"
#include "Tools/DataBuilder/MeshSource.h"
#include "Tools/DataBuilder/ShaderCompiler.h"
#include "Tools/DataBuilder/TypeTreeJson.h"
#include "Tools/DataBuilder/UniqueMembers.h"

namespace fs = std::filesystem;

namespace
{
const char kArchiveExtension[] = ".zelko3d";
const char kSourceExtension[] = ".json";
// The folder of readable game content at the top of the sources (ContentCompiler.h).
const char kContentFolder[] = "Content";
const char kContentArchive[] = "data.zelko3d";
// The shader sources of serialized-file sources (the built-in resources' shaders), which are
// compiled into the objects that name them and not copied.
const char kShaderSourceFolder[] = "BuiltinShaders";
// Part of every file's fingerprint with the builder program's own identity: raise it when the
// form of the cache's images changes.
const char kBuilderVersion[] = "2";
// The player refuses build settings written by an engine older than this.
const char kOldestAcceptedVersion[] = "5.0.0a1";

struct BuiltObject
{
    int64_t localID = 0;
    const RTTI* type = nullptr;
    dynamic_array<uint8_t> data{kMemTempAlloc};
    dynamic_array<EncodedReference> references{kMemTempAlloc};
    // The behaviour's script reference; {0, 0} for other objects.
    EncodedReference script;
    // The script class whose fields the data holds; null when it holds none.
    ScriptingClassPtr scriptClass = nullptr;
};

// One serialized file to write: its name as the player opens it (inside its archive, or relative
// to the data folder), the output path relative to the data folder, its externals and objects.
struct BuiltFile
{
    core::string name;
    core::string sourcePath;
    core::string archive;
    dynamic_array<core::string> externals{kMemTempAlloc};
    dynamic_array<BuiltObject*> objects{kMemTempAlloc};
    // Of a file taken over unchanged that a file made now refers into: the class of each of its
    // objects, by id (the objects themselves are not made again to check those references).
    dynamic_array<std::pair<int64_t, const RTTI*> > objectTypes{kMemTempAlloc};
    // The text of an object-list source.
    core::string text;
    // Made from the content folder rather than read from sourcePath; owned by the builder.
    JSONDocument* document = nullptr;
    // What the file is made from, and its image once made (or taken from the last build).
    uint64_t fingerprint = 0;
    bool unchanged = false;
    // Of an unchanged file: its image came from another build's (the shared folder of built
    // files), not from this output's last build, so the output does not hold it yet.
    bool shared = false;
    size_t objectCount = 0;
    dynamic_array<uint8_t> image{kMemTempAlloc};
};

// A file taken over unchanged, or a resource file the content compiler made (made: its bytes
// are at hand, not read from sourcePath).
struct CopiedFile
{
    core::string name;
    core::string sourcePath;
    core::string archive;
    core::string bytes;
    bool made = false;
};

bool ReadWholeFile(const core::string& path, core::string& out)
{
    if (ContentBuild::ReadText(path.c_str(), out))
        return true;
    ErrorString(Format("%s: can't be read", path.c_str()).c_str());
    return false;
}

bool WriteWholeFile(const fs::path& path, const void* data, size_t size)
{
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    FILE* file = fopen(path.c_str(), "wb");
    bool ok = file != nullptr;
    if (ok)
    {
        ok = size == 0 || fwrite(data, 1, size, file) == size;
        ok = fclose(file) == 0 && ok;
    }
    if (!ok)
        ErrorString(Format("%s: can't be written", path.c_str()).c_str());
    return ok;
}

// "line L, column C" of a byte offset of text.
core::string DescribeOffset(const core::string& text, size_t offset)
{
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
    {
        if (text[i] == '\n')
        {
            ++line;
            column = 1;
        }
        else
            ++column;
    }
    return Format("line %zu, column %zu", line, column);
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

class Builder
{
public:
    ~Builder()
    {
        for (BuiltFile* file : m_Files)
        {
            for (BuiltObject* object : file->objects)
                ZELKO_DELETE(object, kMemBuildRecords);
            if (file->document != nullptr)
                ZELKO_DELETE(file->document, kMemBuildRecords);
            ZELKO_DELETE(file, kMemBuildRecords);
        }
    }

    bool Run(const core::string& sourceFolder, const core::string& outputFolder, const std::string& sharedImageFolder)
    {
        std::error_code error;
        ZELKO_FAIL_IF(!fs::is_directory(sourceFolder.c_str(), error), false, "%s: no such source folder", sourceFolder.c_str());
        const auto started = std::chrono::steady_clock::now();
        if (!Scan(fs::path(sourceFolder.c_str()), fs::path(), core::string()))
            return false;
        const fs::path output(outputFolder.c_str());
        BuildCache cache(output);
        cache.Load();
        m_Seed = ProgramSeed();
        m_SourceFolder = fs::path(sourceFolder.c_str());
        ShaderCompiler shaders(m_Layouts, &cache, m_Seed);
        shaders.ShareCompiledShaders(SharedBuildFolder::FromEnvironment(kSharedShaderVariable));
        m_SharedKernels = SharedBuildFolder(SharedBuildFolder::FromEnvironment(kSharedShaderVariable), ".kernel", "checked kernels");
        m_SharedImages = SharedBuildFolder(sharedImageFolder, ".image", "built files");
        m_SharedChecks = SharedBuildFolder(sharedImageFolder, ".checked", "checked sources");
        m_Shaders = &shaders;
        const fs::path content = fs::path(sourceFolder.c_str()) / kContentFolder;
        if (fs::is_directory(content, error) && !CompileContentFolder(content, cache, shaders))
            return false;
        if (!Fingerprint())
            return false;
        for (BuiltFile* file : m_Files)
        {
            // A file made from the same input as last time keeps its image; its checks were
            // passed then, and the content's references are resolved afresh on every build.
            file->unchanged = cache.Find(FileKey(*file), file->fingerprint, file->image, file->objectCount);
            if (!file->unchanged)
                file->unchanged = file->shared = FindSharedImage(*file);
            if (!file->unchanged && !LoadSource(*file))
                return false;
        }
        if (!(CheckNames() && CheckReferences() && CheckBuildSettings()))
            return false;
        for (BuiltFile* file : m_Files)
        {
            if (!file->unchanged)
            {
                if (!(BuildImage(*file, file->image) && CheckBuiltMeshes(*file)))
                    return false;
                StoreSharedImage(*file);
            }
            cache.Record(FileKey(*file), file->fingerprint, &file->image, file->objectCount);
        }
        for (const CopiedFile& copy : m_Copies)
            cache.Record(CopyKey(copy), BuildFingerprint(copy.bytes.c_str(), copy.bytes.size(), 0), nullptr, 0);
        // The shaders of an unchanged serialized-file source were compiled by the build that made
        // it; their compiled fields stay for the build that makes it again.
        cache.CarryUnrecorded(core::string("shader|") + (m_SourceFolder / kShaderSourceFolder).c_str());
        cache.CarryUnrecorded(core::string("tool|"));
        if (cache.MatchesLastBuild() && OutputIsComplete(output))
        {
            // The bytes stay; only their times move on, so that build tools which compare them
            // with the sources' see the folder up to date.
            TouchOutput(output);
            for (const BuiltFile* file : m_Files)
                Progress("unchanged", file->archive, file->name, file->objectCount, file->image.size());
            printf("nothing to rebuild: %s is up to date\n", outputFolder.c_str());
            return true;
        }
        if (!WriteAndMoveIntoPlace(output))
            return false;
        cache.Save();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        printf("built %zu files: %zu objects, %zu bytes in %.2f s (%zu made again)\n", m_WrittenFiles, m_WrittenObjects, m_WrittenBytes,
               seconds, m_MadeFiles);
        return true;
    }

private:
    // ---------------------------------------------------------------- fingerprints

    static core::string FileKey(const core::string& archive, const core::string& name) { return archive + "|" + name; }
    static core::string FileKey(const BuiltFile& file) { return FileKey(file.archive, file.name); }
    static core::string CopyKey(const CopiedFile& copy) { return "copy|" + copy.archive + "|" + copy.name; }

    // A content file's input is its resolved object list, which holds everything it depends on.
    // An object-list source refers to others by number, so its input is every such source.
    // The program is part of every input: a builder built again may write the same sources
    // otherwise (a class's stored layout or defaults changed), so its images are not reused.
    static uint64_t ProgramSeed()
    {
        std::error_code ignored;
        const fs::path program = fs::read_symlink("/proc/self/exe", ignored);
        const long long programTime = (long long)fs::last_write_time(program, ignored).time_since_epoch().count();
        const unsigned long long programSize = (unsigned long long)fs::file_size(program, ignored);
        const core::string version = Format("%s|%s|%s|%lld|%llu", GetEngineVersion(), kBuilderVersion, program.c_str(), programTime, programSize);
        return BuildFingerprint(version.c_str(), version.size(), 0);
    }

    // A font's data is written as the name of a face whose file the build stores, so the file's
    // bytes are part of the input: a changed face makes the font's file again.
    static uint64_t FoldFontFaces(const JSONValue& document, uint64_t fingerprint)
    {
        if (!document.IsObject() || !document.HasMember("objects") || !document["objects"].IsArray())
            return fingerprint;
        for (const JSONValue& object : document["objects"].GetArray())
        {
            if (!object.IsObject() || !object.HasMember("fields") || !object["fields"].IsObject())
                continue;
            const JSONValue& fields = object["fields"];
            if (!fields.HasMember("m_FontData") || !fields["m_FontData"].IsObject() || !fields["m_FontData"].HasMember("face") ||
                !fields["m_FontData"]["face"].IsString())
                continue;
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            core::string ignored; // a face that cannot be read fails the build when the font is written
            if (ReadFontFace(fields["m_FontData"]["face"].GetString(), bytes, ignored))
                fingerprint = BuildFingerprint(bytes.data(), bytes.size(), fingerprint);
        }
        return fingerprint;
    }

    uint64_t DocumentFingerprint(const JSONDocument& document) const { return FoldFontFaces(document, BuildFingerprint(document, m_Seed)); }

    bool Fingerprint()
    {
        const uint64_t seed = m_Seed;
        uint64_t sources = seed;
        for (BuiltFile* file : m_Files)
        {
            if (file->document != nullptr)
                continue;
            if (!ReadWholeFile(file->sourcePath, file->text))
                return false;
            sources = BuildFingerprint(file->text.c_str(), file->text.size(), BuildFingerprint(file->name.c_str(), file->name.size(), sources));
            if (file->text.find("m_FontData") != core::string::npos)
            {
                JSONDocument parsed;
                ParseJSON(parsed, file->text.c_str());
                if (!parsed.HasParseError())
                    sources = FoldFontFaces(parsed, sources);
            }
        }
        // The shader sources those files name, with their program texts.
        std::error_code error;
        std::vector<fs::path> shaderSources;
        for (fs::recursive_directory_iterator it(m_SourceFolder / kShaderSourceFolder, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file(error))
                shaderSources.push_back(it->path());
        std::sort(shaderSources.begin(), shaderSources.end());
        for (const fs::path& path : shaderSources)
        {
            core::string text;
            if (!ReadWholeFile(core::string(path.c_str()), text))
                return false;
            sources = BuildFingerprint(text.c_str(), text.size(), BuildFingerprint(path.c_str(), strlen(path.c_str()), sources));
        }
        for (BuiltFile* file : m_Files)
        {
            if (file->document == nullptr)
            {
                file->fingerprint = BuildFingerprint(file->name.c_str(), file->name.size(), sources);
                continue;
            }
            // Taken already when the content compiler asked whether the file changed.
            auto known = m_ContentFingerprints.find(file->name.c_str());
            file->fingerprint = known != m_ContentFingerprints.end() ? known->second : DocumentFingerprint(*file->document);
        }
        for (CopiedFile& copy : m_Copies)
            if (!copy.made && !ReadWholeFile(copy.sourcePath, copy.bytes))
                return false;
        return true;
    }

    // Every top-level file and archive of this build is in the output folder.
    bool OutputIsComplete(const fs::path& output) const
    {
        std::error_code error;
        for (const BuiltFile* file : m_Files)
            if (!fs::is_regular_file(output / (file->archive.empty() ? file->name : file->archive).c_str(), error))
                return false;
        for (const CopiedFile& copy : m_Copies)
            if (!fs::is_regular_file(output / (copy.archive.empty() ? copy.name : copy.archive).c_str(), error))
                return false;
        return true;
    }

    void TouchOutput(const fs::path& output) const
    {
        std::error_code ignored;
        const fs::file_time_type now = fs::file_time_type::clock::now();
        for (const BuiltFile* file : m_Files)
            fs::last_write_time(output / (file->archive.empty() ? file->name : file->archive).c_str(), now, ignored);
        for (const CopiedFile& copy : m_Copies)
            fs::last_write_time(output / (copy.archive.empty() ? copy.name : copy.archive).c_str(), now, ignored);
    }

    // ---------------------------------------------------------------- sources

    bool Scan(const fs::path& folder, const fs::path& relative, const core::string& archive)
    {
        std::error_code error;
        std::vector<fs::directory_entry> entries;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            entries.push_back(*it);
        ZELKO_FAIL_IF(error, false, "%s: can't be listed (%s)", folder.c_str(), error.message().c_str());
        std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
        for (const fs::directory_entry& entry : entries)
        {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name[0] == '.')
                continue;
            const fs::path inner = relative / name;
            if (entry.is_directory(error) && relative.empty() && archive.empty() && (name == kContentFolder || name == kShaderSourceFolder))
                continue;
            if (entry.is_directory(error))
            {
                if (EndsWith(name, kArchiveExtension))
                {
                    ZELKO_FAIL_IF(!archive.empty(), false, "%s: an archive can't hold another archive", entry.path().c_str());
                    if (!Scan(entry.path(), fs::path(), core::string(inner.c_str())))
                        return false;
                }
                else if (!Scan(entry.path(), inner, archive))
                    return false;
                continue;
            }
            if (EndsWith(name, kSourceExtension))
            {
                BuiltFile* file = ZELKO_NEW(BuiltFile, kMemBuildRecords)();
                std::string stem = inner.string();
                stem.resize(stem.size() - strlen(kSourceExtension));
                file->name = stem.c_str();
                file->sourcePath = entry.path().c_str();
                file->archive = archive;
                m_Files.push_back(file);
            }
            else
                m_Copies.push_back(CopiedFile{core::string(inner.c_str()), core::string(entry.path().c_str()), archive, core::string()});
        }
        return true;
    }

    bool Fail(const BuiltFile& file, const core::string& message)
    {
        ErrorString(Format("%s: %s", file.sourcePath.c_str(), message.c_str()).c_str());
        return false;
    }

    // The shared folder's entry of a file: the object count, the image's size and its hash, then
    // the image; an entry that does not check out is a miss. The key is the file's place in the
    // output and what it is made from, so equal inputs in two places are two entries.
    struct SharedImageHeader
    {
        uint64_t objects;
        uint64_t size;
        uint64_t hash;
    };
    static uint64_t SharedImageKey(const BuiltFile& file)
    {
        const core::string key = FileKey(file);
        return BuildFingerprint(key.c_str(), key.size(), file.fingerprint);
    }

    bool FindSharedImage(BuiltFile& file) const
    {
        dynamic_array<uint8_t> entry(kMemTempAlloc);
        if (!m_SharedImages.Find(SharedImageKey(file), entry) || entry.size() < sizeof(SharedImageHeader))
            return false;
        SharedImageHeader header;
        memcpy(&header, entry.data(), sizeof(header));
        const uint8_t* image = entry.data() + sizeof(header);
        if (header.size != entry.size() - sizeof(header) || BuildFingerprint(image, size_t(header.size), 0) != header.hash)
            return false;
        file.image.assign(image, image + header.size);
        file.objectCount = size_t(header.objects);
        return true;
    }

    void StoreSharedImage(const BuiltFile& file)
    {
        if (!m_SharedImages.IsUsed())
            return;
        const SharedImageHeader header{file.objectCount, file.image.size(), BuildFingerprint(file.image.data(), file.image.size(), 0)};
        dynamic_array<uint8_t> entry(kMemTempAlloc);
        entry.resize_uninitialized(sizeof(header) + file.image.size());
        memcpy(entry.data(), &header, sizeof(header));
        if (!file.image.empty())
            memcpy(entry.data() + sizeof(header), file.image.data(), file.image.size());
        m_SharedImages.Store(SharedImageKey(file), entry.data(), entry.size());
    }

    bool CompileContentFolder(const fs::path& content, const BuildCache& cache, ShaderCompiler& shaders)
    {
        dynamic_array<CompiledFile> compiled(kMemTempAlloc);
        // A file the last build made from the same input passed the compiler's checks then.
        const ContentCheckedBefore checkedBefore = [this, &cache](const CompiledFile& file) {
            const uint64_t fingerprint = DocumentFingerprint(*file.document);
            m_ContentFingerprints[file.name.c_str()] = fingerprint;
            return cache.Has(FileKey(core::string(kContentArchive), file.name), fingerprint);
        };
        // An unused generated source that a build of this program made from the same bytes is
        // known to be made without error: its entry in the shared folder says so.
        const auto checkKey = [this](const core::string& relativePath, const core::string& bytes) {
            return BuildFingerprint(bytes.c_str(), bytes.size(), BuildFingerprint(relativePath.c_str(), relativePath.size(), m_Seed));
        };
        GeneratedSourceChecks generatedChecks;
        generatedChecks.passedBefore = [this, &checkKey](const core::string& relativePath, const core::string& bytes) {
            dynamic_array<uint8_t> entry(kMemTempAlloc);
            return m_SharedChecks.IsUsed() && m_SharedChecks.Find(checkKey(relativePath, bytes), entry);
        };
        generatedChecks.passed = [this, &checkKey](const core::string& relativePath, const core::string& bytes) {
            if (m_SharedChecks.IsUsed())
                m_SharedChecks.Store(checkKey(relativePath, bytes), "made", 4);
        };
        if (!CompileContent(core::string(content.c_str()), m_Layouts, compiled, checkedBefore, &shaders, &generatedChecks))
            return false;
        for (const CompiledFile& made : compiled)
        {
            if (made.document == nullptr)
            {
                // A resource file goes into the archive beside the data file it serves.
                m_Copies.push_back(CopiedFile{made.name, made.sourcePath, kContentArchive,
                                              core::string(reinterpret_cast<const char*>(made.bytes.data()), made.bytes.size()), true});
                continue;
            }
            BuiltFile* file = ZELKO_NEW(BuiltFile, kMemBuildRecords)();
            file->name = made.name;
            file->sourcePath = made.sourcePath;
            file->archive = kContentArchive;
            file->document = made.document;
            m_Files.push_back(file);
        }
        return true;
    }

    bool LoadSource(BuiltFile& file)
    {
        if (file.document != nullptr)
            return LoadDocument(file, *file.document);
        JSONDocument document;
        ParseJSON(document, file.text.c_str());
        if (document.HasParseError())
            return Fail(file, Format("not valid JSON (%s)", DescribeOffset(file.text, document.GetErrorOffset()).c_str()));
        core::string repeated;
        if (!CheckUniqueMembers(document, repeated))
            return Fail(file, repeated);
        return LoadDocument(file, document);
    }

    bool LoadDocument(BuiltFile& file, const JSONDocument& document)
    {
        if (!document.IsObject())
            return Fail(file, "the source must be a JSON object with \"objects\"");
        for (JSONValue::ConstMemberIterator m = document.MemberBegin(); m != document.MemberEnd(); ++m)
            if (strcmp(m->name.GetString(), "externals") != 0 && strcmp(m->name.GetString(), "objects") != 0)
                return Fail(file, Format("unknown member \"%s\" (a source holds \"externals\" and \"objects\")", m->name.GetString()));

        JSONValue::ConstMemberIterator externals = document.FindMember("externals");
        if (externals != document.MemberEnd())
        {
            if (!externals->value.IsArray())
                return Fail(file, "\"externals\" must be an array of file names");
            for (const JSONValue& external : externals->value.GetArray())
            {
                if (!external.IsString() || external.GetStringLength() == 0)
                    return Fail(file, "\"externals\" must be an array of file names");
                file.externals.push_back(core::string(external.GetString()));
            }
        }
        JSONValue::ConstMemberIterator objects = document.FindMember("objects");
        if (objects == document.MemberEnd() || !objects->value.IsArray())
            return Fail(file, "\"objects\" must be an array");
        for (rapidjson::SizeType i = 0; i < objects->value.Size(); ++i)
            if (!LoadObject(file, objects->value[i], i))
                return false;
        std::sort(file.objects.begin(), file.objects.end(), [](const BuiltObject* a, const BuiltObject* b) { return a->localID < b->localID; });
        for (size_t i = 1; i < file.objects.size(); ++i)
            if (file.objects[i]->localID == file.objects[i - 1]->localID)
                return Fail(file, Format("two objects have the id %lld", (long long)file.objects[i]->localID));
        return true;
    }

    bool LoadObject(BuiltFile& file, const JSONValue& entry, rapidjson::SizeType index)
    {
        const core::string where = Format("objects[%u]", index);
        if (!entry.IsObject())
            return Fail(file, where + ": must be an object with \"id\", \"class\" and \"fields\"");
        for (JSONValue::ConstMemberIterator m = entry.MemberBegin(); m != entry.MemberEnd(); ++m)
        {
            const char* name = m->name.GetString();
            if (strcmp(name, "id") != 0 && strcmp(name, "class") != 0 && strcmp(name, "fields") != 0 && strcmp(name, "script") != 0)
                return Fail(file, Format("%s: unknown member \"%s\"", where.c_str(), name));
        }
        JSONValue::ConstMemberIterator id = entry.FindMember("id");
        if (id == entry.MemberEnd() || !id->value.IsInt64() || id->value.GetInt64() <= 0)
            return Fail(file, where + ": \"id\" must be a positive integer");
        JSONValue::ConstMemberIterator className = entry.FindMember("class");
        if (className == entry.MemberEnd() || !className->value.IsString())
            return Fail(file, where + ": \"class\" must name an engine class");
        const RTTI* type = FindTypeByName(className->value.GetString());
        if (type == nullptr)
            return Fail(file, Format("%s: no engine class is named \"%s\"", where.c_str(), className->value.GetString()));
        if (type->factory == nullptr)
            return Fail(file, Format("%s: the class \"%s\" has no code in this build", where.c_str(), type->className));
        JSONValue::ConstMemberIterator fields = entry.FindMember("fields");
        if (fields != entry.MemberEnd() && !fields->value.IsObject())
            return Fail(file, where + ": \"fields\" must be an object");

        // A behaviour names its script class to store the script's fields.
        ScriptingClassPtr script = nullptr;
        JSONValue::ConstMemberIterator scriptName = entry.FindMember("script");
        if (scriptName != entry.MemberEnd())
        {
            if (type != MonoBehaviour::GetTypeStatic() || !scriptName->value.IsString())
                return Fail(file, where + ": \"script\" names a MonoBehaviour's script class");
            script = FindBehaviourScriptClass(scriptName->value.GetString());
            if (script == nullptr)
                return Fail(file, Format("%s: no behaviour script is named \"%s\"", where.c_str(), scriptName->value.GetString()));
        }
        const ClassLayout* layout = LayoutOf(type, script);
        if (layout == nullptr)
            return Fail(file, Format("%s: the class \"%s\" gives no stored layout", where.c_str(), type->className));
        JSONDocument merged;
        merged.CopyFrom(layout->defaults, merged.GetAllocator());
        if (fields != entry.MemberEnd())
            MergeJsonMembers(merged, fields->value, merged.GetAllocator());
        const core::string object = Format("object %lld (%s)", (long long)id->value.GetInt64(), type->className);
        const JSONValue* given = fields != entry.MemberEnd() ? &fields->value : nullptr;
        if (!ExpandFontFace(file, object, merged) || !ExpandGeneratedImage(file, object, *type, merged) || !ExpandGeneratedMesh(file, object, *type, merged) ||
            !ExpandShaderSource(file, object, *type, merged) || !ExpandComputeSource(file, object, *type, merged))
            return false;
        if (type == BuildSettings::GetTypeStatic() && !StampBuildVersion(file, object, given, merged))
            return false;

        BuiltObject* built = ZELKO_NEW(BuiltObject, kMemBuildRecords)();
        file.objects.push_back(built);
        built->localID = id->value.GetInt64();
        built->type = type;
        built->scriptClass = script;
        core::string error;
        if (!EncodeStoredData(layout->tree, merged, built->data, built->references, error))
            return Fail(file, Format("%s: %s", object.c_str(), error.c_str()));
        if (type == MonoBehaviour::GetTypeStatic())
            for (const EncodedReference& reference : built->references)
                if (reference.fieldPath == "m_Script")
                    built->script = reference;
        if (type == BuildSettings::GetTypeStatic())
        {
            JSONValue::ConstMemberIterator scenes = merged.FindMember("scenes");
            m_BuildSettings = {&file, scenes != merged.MemberEnd() && scenes->value.IsArray() ? scenes->value.Size() : 0u};
        }
        return true;
    }

    // A font's bytes are written {"face": "<face of the fonts package>"} in "m_FontData": the
    // builder stores that face's file there.
    bool ExpandFontFace(const BuiltFile& file, const core::string& object, JSONDocument& merged)
    {
        if (!merged.HasMember("m_FontData"))
            return true;
        JSONValue& data = merged["m_FontData"];
        if (!data.IsObject())
            return true;
        if (data.MemberCount() != 1 || !data.HasMember("face") || !data["face"].IsString())
            return Fail(file, object + ": m_FontData is an array of bytes or {\"face\": \"<face of the fonts package>\"}");
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        core::string error;
        if (!ReadFontFace(data["face"].GetString(), bytes, error))
            return Fail(file, Format("%s: %s", object.c_str(), error.c_str()));
        JSONValue array(rapidjson::kArrayType);
        array.Reserve(rapidjson::SizeType(bytes.size()), merged.GetAllocator());
        for (uint8_t byte : bytes)
            array.PushBack(unsigned(byte), merged.GetAllocator());
        data = array;
        return true;
    }

    // A texture is written {"image": <description of a generated image>}: the builder draws the
    // image and stores its size, format and pixels in the texture's fields.
    bool ExpandGeneratedImage(const BuiltFile& file, const core::string& object, const RTTI& type, JSONDocument& merged)
    {
        if (!merged.HasMember("image"))
            return true;
        if (strcmp(type.className, "Texture2D") != 0)
            return Fail(file, object + ": only a Texture2D is drawn from an \"image\"");
        GeneratedImage image;
        core::string error;
        if (!MakeImage(merged["image"], image, error))
            return Fail(file, Format("%s: image: %s", object.c_str(), error.c_str()));
        merged.RemoveMember("image");
        JSONValue fields(rapidjson::kObjectType);
        WriteTextureFields(image, fields, merged.GetAllocator());
        MergeJsonMembers(merged, fields, merged.GetAllocator());
        return true;
    }

    // A mesh is written {"mesh": <description of a generated mesh>} (the ".mesh" sources' form):
    // the builder makes the mesh and stores it in the mesh's fields, under the name it is given.
    bool ExpandGeneratedMesh(const BuiltFile& file, const core::string& object, const RTTI& type, JSONDocument& merged)
    {
        if (!merged.HasMember("mesh"))
            return true;
        if (strcmp(type.className, "Mesh") != 0)
            return Fail(file, object + ": only a Mesh is made from a \"mesh\" description");
        const std::string name = merged.HasMember("m_Name") && merged["m_Name"].IsString() ? merged["m_Name"].GetString() : "";
        JSONValue fields(rapidjson::kObjectType);
        core::string error;
        if (!MakeMeshFields(merged["mesh"], name.c_str(), m_Layouts, fields, merged.GetAllocator(), error))
            return Fail(file, Format("%s: mesh: %s", object.c_str(), error.c_str()));
        merged.RemoveMember("mesh");
        MergeJsonMembers(merged, fields, merged.GetAllocator());
        return true;
    }

    // A shader is written {"shader": "<shader source>"}, a path under the sources' shader folder:
    // the builder compiles it (ShaderCompiler.h) into the shader's fields.
    bool ExpandShaderSource(const BuiltFile& file, const core::string& object, const RTTI& type, JSONDocument& merged)
    {
        if (!merged.HasMember("shader"))
            return true;
        if (strcmp(type.className, "Shader") != 0)
            return Fail(file, object + ": only a Shader is compiled from a \"shader\" source");
        const JSONValue& named = merged["shader"];
        const std::string path = named.IsString() ? named.GetString() : "";
        if (path.empty() || path.find("..") != std::string::npos || path[0] == '/' || !EndsWith(path, ".shader"))
            return Fail(file, object + ": \"shader\" names a \".shader\" source under " + kShaderSourceFolder + "/");
        std::string shown = std::string(kShaderSourceFolder) + "/" + path;
        JSONValue fields(rapidjson::kObjectType);
        std::string error;
        if (!m_Shaders->Compile((m_SourceFolder / kShaderSourceFolder / path).string(), shown.substr(0, shown.size() - 7), fields,
                                merged.GetAllocator(), error))
            return Fail(file, Format("%s: %s", object.c_str(), error.c_str()));
        merged.RemoveMember("shader");
        MergeJsonMembers(merged, fields, merged.GetAllocator());
        return true;
    }

    // A compute shader is written {"compute": "<compute source>"}, a path under the sources' shader
    // folder: the builder checks its kernels (ComputeSource.h) and stores them in the fields.
    bool ExpandComputeSource(const BuiltFile& file, const core::string& object, const RTTI& type, JSONDocument& merged)
    {
        if (!merged.HasMember("compute"))
            return true;
        if (strcmp(type.className, "ComputeShader") != 0)
            return Fail(file, object + ": only a ComputeShader is made from a \"compute\" source");
        const JSONValue& named = merged["compute"];
        const std::string path = named.IsString() ? named.GetString() : "";
        if (path.empty() || path.find("..") != std::string::npos || path[0] == '/' || !EndsWith(path, ".compute"))
            return Fail(file, object + ": \"compute\" names a \".compute\" source under " + kShaderSourceFolder + "/");
        JSONValue fields(rapidjson::kObjectType);
        std::string error;
        if (!CompileComputeSource(m_ComputeTools, (m_SourceFolder / kShaderSourceFolder / path).string(),
                                  std::string(kShaderSourceFolder) + "/" + path, fields, merged.GetAllocator(), error, SharedKernelChecks()))
            return Fail(file, Format("%s: %s", object.c_str(), error.c_str()));
        merged.RemoveMember("compute");
        MergeJsonMembers(merged, fields, merged.GetAllocator());
        return true;
    }

    // The kernel texts that a validator of the same version passed in any build sharing the folder
    // of compiled shaders; null when no folder is shared or the validator tells no version.
    const ComputeKernelChecks* SharedKernelChecks()
    {
        if (!m_SharedKernels.IsUsed())
            return nullptr;
        if (m_KernelSeed == 0)
        {
            const std::string version = m_ComputeTools.VersionString(GetShaderToolPaths().glslangValidator, "--version", nullptr);
            if (version.empty())
                return nullptr;
            m_KernelSeed = BuildFingerprint(version.c_str(), version.size(), 0) | 1;
            m_KernelChecks.passedBefore = [this](const std::string& text) {
                dynamic_array<uint8_t> entry(kMemTempAlloc);
                return m_SharedKernels.Find(BuildFingerprint(text.c_str(), text.size(), m_KernelSeed), entry);
            };
            m_KernelChecks.passed = [this](const std::string& text) {
                m_SharedKernels.Store(BuildFingerprint(text.c_str(), text.size(), m_KernelSeed), "passed", 6);
            };
        }
        return &m_KernelChecks;
    }

    // The build settings carry the version of the engine that wrote the data unless the source
    // names one, which the player must then accept.
    bool StampBuildVersion(const BuiltFile& file, const core::string& object, const JSONValue* fields, JSONDocument& merged)
    {
        // Asked by name: comparing the library's member iterators is ambiguous in C++20.
        if (!merged.HasMember("m_Version"))
            return Fail(file, object + ": the class stores no m_Version");
        JSONValue::MemberIterator version = merged.FindMember("m_Version");
        if (fields != nullptr && fields->HasMember("m_Version"))
        {
            if (version->value.IsString() && EngineVersion(version->value.GetString()) < EngineVersion(kOldestAcceptedVersion))
                return Fail(file, Format("%s: m_Version \"%s\" is older than %s, which the player refuses", object.c_str(),
                                         version->value.GetString(), kOldestAcceptedVersion));
            return true;
        }
        version->value.SetString(GetEngineVersion(), merged.GetAllocator());
        return true;
    }

    const ClassLayout* LayoutOf(const RTTI* type, ScriptingClassPtr script = nullptr) { return m_Layouts.Of(type, script); }

    // ---------------------------------------------------------------- checks

    BuiltFile* FindFile(const core::string& name)
    {
        for (BuiltFile* file : m_Files)
            if (StrICmp(file->name.c_str(), name.c_str()) == 0)
                return file;
        return nullptr;
    }

    // The class of the file's object localID; null when it holds none. Both lists are sorted.
    static const RTTI* FindObjectType(const BuiltFile& file, int64_t localID)
    {
        auto object = std::lower_bound(file.objects.begin(), file.objects.end(), localID,
                                       [](const BuiltObject* a, int64_t id) { return a->localID < id; });
        if (object != file.objects.end() && (*object)->localID == localID)
            return (*object)->type;
        auto entry = std::lower_bound(file.objectTypes.begin(), file.objectTypes.end(), localID,
                                      [](const std::pair<int64_t, const RTTI*>& a, int64_t id) { return a.first < id; });
        return entry != file.objectTypes.end() && entry->first == localID ? entry->second : nullptr;
    }

    // The ids and classes of an unchanged file's objects, read from its source without making
    // the objects: the source passed every check when the last build made it.
    bool LoadObjectTypes(BuiltFile& file)
    {
        JSONDocument parsed;
        const JSONDocument* document = file.document;
        if (document == nullptr)
        {
            ParseJSON(parsed, file.text.c_str());
            if (parsed.HasParseError())
                return Fail(file, Format("not valid JSON (%s)", DescribeOffset(file.text, parsed.GetErrorOffset()).c_str()));
            document = &parsed;
        }
        JSONValue::ConstMemberIterator objects = document->IsObject() ? document->FindMember("objects") : document->MemberEnd();
        if (!document->IsObject() || objects == document->MemberEnd() || !objects->value.IsArray())
            return Fail(file, "\"objects\" must be an array");
        for (const JSONValue& entry : objects->value.GetArray())
        {
            JSONValue::ConstMemberIterator id = entry.IsObject() ? entry.FindMember("id") : entry.MemberEnd();
            JSONValue::ConstMemberIterator className = entry.IsObject() ? entry.FindMember("class") : entry.MemberEnd();
            const RTTI* type = entry.IsObject() && id != entry.MemberEnd() && id->value.IsInt64() && className != entry.MemberEnd() &&
                                       className->value.IsString()
                                   ? FindTypeByName(className->value.GetString())
                                   : nullptr;
            if (type == nullptr)
                return Fail(file, "an object without a known \"id\" and \"class\"; the file is made again on the next build");
            file.objectTypes.push_back(std::make_pair(id->value.GetInt64(), type));
        }
        std::sort(file.objectTypes.begin(), file.objectTypes.end(),
                  [](const std::pair<int64_t, const RTTI*>& a, const std::pair<int64_t, const RTTI*>& b) { return a.first < b.first; });
        return true;
    }

    // The player opens files by name, case-insensitively: two sources must not end up as one.
    bool CheckNames()
    {
        dynamic_array<core::string> names(kMemTempAlloc);
        for (const BuiltFile* file : m_Files)
            names.push_back(file->name);
        for (const CopiedFile& copy : m_Copies)
            names.push_back(copy.name);
        for (size_t i = 0; i < names.size(); ++i)
            for (size_t j = i + 1; j < names.size(); ++j)
                ZELKO_FAIL_IF(StrICmp(names[i].c_str(), names[j].c_str()) == 0, false, "two sources make the file \"%s\"",
                              names[i].c_str());
        return true;
    }

    bool CheckReferences()
    {
        for (BuiltFile* file : m_Files)
            for (const BuiltObject* object : file->objects)
                for (const EncodedReference& reference : object->references)
                {
                    // Made only for a message: a build checks every reference of every file it makes.
                    auto where = [&] {
                        return Format("object %lld (%s): %s", (long long)object->localID, object->type->className,
                                      reference.fieldPath.c_str());
                    };
                    BuiltFile* target = file;
                    if (reference.fileID < 0 || size_t(reference.fileID) > file->externals.size())
                        return Fail(*file, Format("%s: m_FileID %d names no entry of \"externals\"", where().c_str(), reference.fileID));
                    if (reference.fileID > 0)
                    {
                        const core::string& external = file->externals[size_t(reference.fileID - 1)];
                        target = FindFile(external);
                        if (target == nullptr)
                            return Fail(*file, Format("%s: the external file \"%s\" is not made from these sources", where().c_str(), external.c_str()));
                        // A file taken over unchanged keeps its image; when a file made now
                        // refers into it, its object table is read again for the check.
                        if (target->unchanged && target->objects.empty() && target->objectTypes.empty() && target->objectCount > 0 &&
                            !LoadObjectTypes(*target))
                            return false;
                    }
                    const RTTI* referenced = FindObjectType(*target, reference.pathID);
                    if (referenced == nullptr)
                        return Fail(*file, Format("%s: \"%s\" holds no object %lld", where().c_str(), target->name.c_str(), (long long)reference.pathID));
                    const RTTI* expected = FindTypeByName(reference.className.c_str());
                    if (expected != nullptr && !referenced->IsDerivedFrom(*expected))
                        return Fail(*file, Format("%s: object %lld of \"%s\" is a %s, the field holds a %s", where().c_str(),
                                                  (long long)reference.pathID, target->name.c_str(), referenced->className,
                                                  reference.className.c_str()));
                }
        return true;
    }

    // Every scene of the build settings needs its level file.
    bool CheckBuildSettings()
    {
        if (m_BuildSettings.file == nullptr)
            return true;
        for (uint32_t i = 0; i < m_BuildSettings.sceneCount; ++i)
        {
            const core::string level = Format("level%u", i);
            if (FindFile(level) == nullptr)
                return Fail(*m_BuildSettings.file, Format("the build settings list scene %u, but no source makes \"%s\"", i, level.c_str()));
        }
        return true;
    }

    // Every mesh of a file made now is read back from the file's image by the player's reader
    // and compared with what was written (CheckMeshReadsBack). The image is read from a memory
    // file system of the check's own.
    bool CheckBuiltMeshes(const BuiltFile& file)
    {
        const RTTI& meshType = *Mesh::GetTypeStatic();
        if (std::none_of(file.objects.begin(), file.objects.end(), [&](const BuiltObject* o) { return o->type->IsDerivedFrom(meshType); }))
            return true;
        MemoryFileSystem images("databuilder-check:");
        FileSystem& fileSystem = *GetFileSystem();
        fileSystem.RegisterHandler(&images);
        const char* path = "databuilder-check:/image";
        bool ok = false;
        {
            FileAccessor out;
            uint64_t written = 0;
            ok = out.OpenPath(path, kFileAccessWrite) && out.Write(file.image.size(), file.image.data(), &written) && written == file.image.size();
            ok = out.Close() && ok;
        }
        SerializedFile* serialized = nullptr;
        if (ok)
        {
            serialized = ZELKO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
            ok = serialized->Open(core::string(path), ResourceImageGroup(), 7168, false, 0, 0, -1) == SerializedFile::kOpened;
        }
        core::string error = ok ? core::string() : core::string("the built file can't be opened to read its meshes back");
        for (size_t i = 0; ok && i < file.objects.size(); ++i)
        {
            const BuiltObject& object = *file.objects[i];
            if (object.type->IsDerivedFrom(meshType))
                ok = CheckMeshReadsBack(*serialized, object.localID, object.data.data(), object.data.size(), error);
        }
        if (serialized != nullptr)
            serialized->Release();
        FileSystemEntry(path).Delete(false);
        fileSystem.UnregisterHandler(&images);
        return ok || Fail(file, error);
    }

    // ---------------------------------------------------------------- output

    bool BuildImage(BuiltFile& file, dynamic_array<uint8_t>& image)
    {
        SerializedFileWriter writer;
        writer.engineVersion = GetEngineVersion();
        for (const core::string& external : file.externals)
        {
            SerializedFileWriter::External entry;
            entry.path = external;
            writer.AddExternal(entry);
        }
        // One type per class, and for behaviours one per script, as the reader expects.
        struct TypeKey
        {
            const RTTI* type;
            int32_t fileID;
            int64_t pathID;
        };
        dynamic_array<TypeKey> keys(kMemTempAlloc);
        dynamic_array<EncodedReference> scripts(kMemTempAlloc);
        for (const BuiltObject* object : file.objects)
        {
            const TypeKey key{object->type, object->script.fileID, object->script.pathID};
            int32_t typeIndex = -1;
            for (size_t k = 0; k < keys.size(); ++k)
                if (keys[k].type == key.type && keys[k].fileID == key.fileID && keys[k].pathID == key.pathID)
                    typeIndex = int32_t(k);
            if (typeIndex < 0)
            {
                SerializedFileWriter::Type type;
                type.classID = object->type->persistentTypeID;
                type.tree = &LayoutOf(object->type, object->script.pathID != 0 ? object->scriptClass : nullptr)->tree;
                if (key.pathID != 0)
                {
                    type.scriptTypeIndex = int16_t(scripts.size());
                    scripts.push_back(object->script);
                    writer.AddScriptType(key.fileID, key.pathID);
                }
                typeIndex = writer.AddType(type);
                keys.push_back(key);
            }
            writer.AddObject(object->localID, typeIndex, object->data.data(), object->data.size());
        }
        if (!writer.Build(image))
            return Fail(file, "the serialized file can't be laid out");
        file.objectCount = file.objects.size();
        ++m_MadeFiles;
        return true;
    }

    // One line per file written, as it is written: "wrote" when it was made now, "unchanged"
    // when its image is the last build's.
    void Progress(const char* verb, const core::string& archive, const core::string& name, size_t objects, size_t bytes)
    {
        const core::string shown = archive.empty() ? name : archive + "/" + name;
        printf("%s %s: %zu objects, %zu bytes\n", verb, shown.c_str(), objects, bytes);
        ++m_WrittenFiles;
        m_WrittenObjects += objects;
        m_WrittenBytes += bytes;
    }

    bool WriteOutput(const fs::path& staging)
    {
        dynamic_array<core::string> archives(kMemTempAlloc);
        for (const BuiltFile* file : m_Files)
            if (!file->archive.empty() && std::find(archives.begin(), archives.end(), file->archive) == archives.end())
                archives.push_back(file->archive);
        for (const CopiedFile& copy : m_Copies)
            if (!copy.archive.empty() && std::find(archives.begin(), archives.end(), copy.archive) == archives.end())
                archives.push_back(copy.archive);

        for (const BuiltFile* file : m_Files)
        {
            if (!file->archive.empty())
                continue;
            if (!WriteWholeFile(staging / file->name.c_str(), file->image.data(), file->image.size()))
                return false;
            Progress(file->unchanged && !file->shared ? "unchanged" : "wrote", file->archive, file->name, file->objectCount, file->image.size());
        }
        for (const CopiedFile& copy : m_Copies)
        {
            if (!copy.archive.empty())
                continue;
            if (!WriteWholeFile(staging / copy.name.c_str(), copy.bytes.c_str(), copy.bytes.size()))
                return false;
            Progress("copied", copy.archive, copy.name, 0, copy.bytes.size());
        }
        for (const core::string& archiveName : archives)
        {
            ArchiveStorageWriter archive(kMemFile);
            for (const BuiltFile* file : m_Files)
            {
                if (file->archive != archiveName)
                    continue;
                archive.AddFile(file->name.c_str(), file->image.data(), file->image.size(), kArchiveNodeSerializedFile);
                Progress(file->unchanged && !file->shared ? "unchanged" : "wrote", file->archive, file->name, file->objectCount, file->image.size());
            }
            for (const CopiedFile& copy : m_Copies)
            {
                if (copy.archive != archiveName)
                    continue;
                archive.AddFile(copy.name.c_str(), copy.bytes.c_str(), copy.bytes.size());
                Progress(copy.made ? "wrote" : "copied", copy.archive, copy.name, 0, copy.bytes.size());
            }
            const fs::path path = staging / archiveName.c_str();
            std::error_code ignored;
            fs::create_directories(path.parent_path(), ignored);
            ZELKO_FAIL_IF(!archive.WriteToFile(path.c_str(), ArchiveWriteSettings()), false, "%s: the archive can't be written",
                          path.c_str());
        }
        return true;
    }

    // Writes everything beside the output folder, then swaps it in: a failed build leaves no
    // partial folder and keeps the previous one.
    bool WriteAndMoveIntoPlace(const fs::path& output)
    {
        std::error_code error;
        const fs::path parent = output.has_parent_path() ? output.parent_path() : fs::path(".");
        fs::create_directories(parent, error);
        std::string pattern = (parent / ("." + output.filename().string() + ".building-XXXXXX")).string();
        ZELKO_FAIL_IF(mkdtemp(pattern.data()) == nullptr, false, "%s: no staging folder can be made beside it", output.c_str());
        const fs::path staging(pattern);
        const fs::path previous = staging.string() + ".previous";
        bool ok = WriteOutput(staging);
        // The staging folder was made private; the data folder is read like any other.
        fs::permissions(staging, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec, error);
        if (ok)
        {
            const bool hadOutput = fs::exists(output, error);
            if (hadOutput)
                fs::rename(output, previous, error);
            if (!error)
                fs::rename(staging, output, error);
            if (error)
            {
                ErrorString(Format("%s: can't be replaced (%s)", output.c_str(), error.message().c_str()).c_str());
                if (hadOutput && !fs::exists(output))
                    fs::rename(previous, output, error);
                ok = false;
            }
        }
        fs::remove_all(staging, error);
        fs::remove_all(previous, error);
        return ok;
    }

    struct BuildSettingsSource
    {
        const BuiltFile* file = nullptr;
        uint32_t sceneCount = 0;
    };

    dynamic_array<BuiltFile*> m_Files{kMemTempAlloc};
    dynamic_array<CopiedFile> m_Copies{kMemTempAlloc};
    ClassLayouts m_Layouts;
    // The builder program's part of every fingerprint, and the content files' fingerprints.
    uint64_t m_Seed = 0;
    fs::path m_SourceFolder;
    // Lives for one Run.
    ShaderCompiler* m_Shaders = nullptr;
    ShaderToolRunner m_ComputeTools;
    // The validator's passes shared with other builds (entries ".kernel" beside the compiled
    // shaders), keyed by its version (m_KernelSeed, 0 until asked) and the text.
    SharedBuildFolder m_SharedKernels;
    uint64_t m_KernelSeed = 0;
    ComputeKernelChecks m_KernelChecks;
    std::unordered_map<std::string, uint64_t> m_ContentFingerprints;
    size_t m_WrittenFiles = 0;
    size_t m_MadeFiles = 0;
    SharedBuildFolder m_SharedImages;
    // The unused generated sources builds of this program made without error (entries ".checked").
    SharedBuildFolder m_SharedChecks;
    size_t m_WrittenObjects = 0;
    size_t m_WrittenBytes = 0;
    BuildSettingsSource m_BuildSettings;
};
}

namespace
{
int DropConsoleOutput(int, const char*, va_list) { return 0; }
}

BuildScriptManager::BuildScriptManager()
{
    if (GetMonoManager() != nullptr)
        return;
    m_Own = CreateObject<MonoManager>();
    // The GUI module's assembly holds the built-in skin's classes; the physics module's the
    // collision that the scripts' collision messages take; the animation module's the base of the
    // state-machine behaviours a controller source attaches.
    const char* assemblies[] = {"ZelkoEngine.dll", "ZelkoEngine.CoreModule.dll", "Assembly-CSharp.dll",
                                "ZelkoEngine.IMGUIModule.dll", "ZelkoEngine.PhysicsModule.dll", "ZelkoEngine.AnimationModule.dll"};
    const int32_t types[] = {0, 2, 0, 2, 2, 2};
    for (int i = 0; i < 6; ++i)
    {
        m_Own->GetAssemblyNames().push_back(core::string(assemblies[i]));
        m_Own->GetAssemblyTypes().push_back(types[i]);
    }
    SetConsoleHook(&DropConsoleOutput);
    m_Own->OnAfterLoad(kDefaultAwakeFromLoad);
    SetConsoleHook(nullptr);
}

BuildScriptManager::~BuildScriptManager()
{
    if (m_Own != nullptr)
        DeleteObject(m_Own);
}

bool BuildDataFolder(const core::string& sourceFolder, const core::string& outputFolder, const std::string& sharedImageFolder)
{
    BuildScriptManager scripts;
    Builder builder;
    return builder.Run(sourceFolder, outputFolder, sharedImageFolder);
}
