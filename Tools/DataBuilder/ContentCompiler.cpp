/*
 * Runs the SourceCompiler over a content folder, frees the documents it made and derives a scene's
 * player name and stored path from its source path.
 */
#include "Tools/DataBuilder/ContentCompiler.h"
#include "Tools/DataBuilder/BuildMemory.h"
#include <filesystem>
#include "Runtime/Memory/MemoryManager.h"
#include "Tools/DataBuilder/SourceCompiler.h"

namespace fs = std::filesystem;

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
                    const ContentCheckedBefore& checkedBefore, ShaderCompiler* shaders, const GeneratedSourceChecks* generatedChecks)
{
    ContentBuild::SourceCompiler compiler(contentFolder, layouts, shaders);
    const bool ok = compiler.Run(out, checkedBefore, generatedChecks);
    // A failed run may already have put files into out; freeing them here leaves the caller an
    // empty list and nothing to release.
    if (!ok)
        FreeCompiledFiles(out);
    return ok;
}

void FreeCompiledFiles(dynamic_array<CompiledFile>& files)
{
    // Entries without a document are resource files, whose bytes go with the list itself.
    for (CompiledFile& file : files)
        if (file.document != nullptr)
            ZELKO_DELETE(file.document, kMemBuildRecords);
    files.clear();
}
