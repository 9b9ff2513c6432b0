/*
 * Small readers and checks that the parts of the content compiler share: whole-file reading,
 * suffix and path tests, vectors from JSON and the lines of list files. They keep no state and
 * report failure through their result alone, so naming the source in an error is left to the
 * caller.
 */
#include "Tools/DataBuilder/ContentSources.h"
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include "Tools/DataBuilder/ShaderToolRunner.h"

namespace ContentBuild
{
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
    // The length is compared first, since a shorter text would put the start of the comparison
    // before its buffer.
    return text.size() >= n && strcmp(text.c_str() + text.size() - n, suffix) == 0;
}

const char* FieldAssetClass(const core::string& file)
{
    static const struct
    {
        const char* extension;
        const char* className;
    } kKinds[] = {{".physicmaterial", "PhysicMaterial"}, {".material", "Material"}, {".anim", "AnimationClip"}, {".avatar", "Avatar"},
                  {".controller", "AnimatorController"}, {".overrideController", "AnimatorOverrideController"},
                  {".shadervariants", "ShaderVariantCollection"}};
    for (const auto& kind : kKinds)
        if (EndsWith(file, kind.extension))
            return kind.className;
    return nullptr;
}

bool ReadVector(const JSONValue& value, float (&out)[3])
{
    if (!value.IsArray() || value.Size() != 3)
        return false;
    for (rapidjson::SizeType i = 0; i < 3; ++i)
    {
        if (!value[i].IsNumber())
            return false;
        // Numbers are stored as they are read: [1, 2, "x"] fails with the first two elements of
        // out already changed.
        out[i] = float(value[i].GetDouble());
    }
    return true;
}

bool IsContentPath(const core::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    // Steps are compared whole, so "a..b" passes. "Scenes/" is refused, because its trailing slash
    // gives an empty last step.
    for (const fs::path& step : fs::path(path.c_str()))
        if (step == ".." || step == "." || step.empty())
            return false;
    return true;
}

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
        // Blank and comment-only lines stay as empty strings, so entry i is line i + 1 of the
        // file: "a # x", "", "b" gives "a", "", "b".
        lines.push_back(core::string(line.c_str() + first, last - first));
    }
    return lines;
}
}
