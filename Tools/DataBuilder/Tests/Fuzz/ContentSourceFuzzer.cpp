// The content compiler over any text in one of its sources. A content folder that builds (a scene
// list, the managers, a scene with a script component and a prefab instance, the prefab, the
// required names) has one file replaced by the input: its first byte picks the file, the rest is
// its text. A compile that fails hands out no file, one that succeeds a document for each file.
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/ContentCompiler.h"

#include <cstring>

namespace
{
struct SourceFile
{
    const char* name;
    const char* text;
};

const SourceFile kSources[] = {
    {"A.scene", R"({"objects": [
        {"name": "Level", "tag": "PrefabSet", "children": [{"name": "Spawner", "components": [{"script": "StartupLog", "enabled": true}]}]},
        {"name": "Body", "layer": 0, "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
         "components": [{"class": "Rigidbody", "fields": {"m_Mass": 2}}, {"class": "BoxCollider"}]},
        {"prefab": "Ball.prefab", "name": "Ball", "position": [1, 2, 3], "overrides": {"Shell": {"active": false}, ".": {"tag": "Untagged"}}}
    ]})"},
    {"Ball.prefab", R"({"root": {"name": "BallRoot", "children": [{"name": "Shell", "components": [{"class": "SphereCollider"}]}]}})"},
    {"Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})"},
    {"Scenes.list", "# the only scene\nA.scene\n"},
    {"RequiredNames.list", "A: PrefabSetTag\n"},
};
constexpr size_t kSourceCount = sizeof(kSources) / sizeof(kSources[0]);

core::string s_Folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    // The builder's start: script components are checked against their classes.
    const uint8_t kNoBytes[1] = {0};
    const core::string marker = WriteFuzzScratchFile(kSources[0].name, kNoBytes, 0);
    s_Folder = marker.substr(0, marker.rfind('/'));
    const char* arguments[] = {"ContentSourceFuzzer"};
    if (!StartScriptingRuntime(s_Folder.c_str(), s_Folder.c_str(), 1, arguments))
        __builtin_trap();
    InitializeEngineNoGraphics();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t replaced = data[0] % kSourceCount;
    for (size_t i = 0; i < kSourceCount; ++i)
    {
        const bool input = i == replaced;
        const uint8_t* bytes = input ? data + 1 : reinterpret_cast<const uint8_t*>(kSources[i].text);
        if (WriteFuzzScratchFile(kSources[i].name, bytes, input ? size - 1 : strlen(kSources[i].text)).empty())
            return 0;
    }
    // Layouts made per input, as a builder run makes them.
    ClassLayouts layouts;
    dynamic_array<CompiledFile> files(kMemTempAlloc);
    if (CompileContent(s_Folder, layouts, files))
    {
        if (files.empty())
            __builtin_trap();
        for (const CompiledFile& file : files)
            if (file.document == nullptr || file.name.empty())
                __builtin_trap();
    }
    else if (!files.empty())
        __builtin_trap();
    FreeCompiledFiles(files);
    return 0;
}
