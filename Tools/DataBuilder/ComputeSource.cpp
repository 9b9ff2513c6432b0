/*
 * Makes the stored fields of a compute shader from a JSON source that names a program text and a
 * list of kernels. Each kernel becomes a full copy of the program with its own defines put in, and
 * the validator checks that copy before it is stored. The whole source is read and checked before
 * any tool runs, and fields is filled only at the very end, so a failed call leaves it untouched.
 * What is stored is the text itself; the validator's run serves only to accept or refuse it.
 */
#include "Tools/DataBuilder/ComputeSource.h"
#include <cstdint>
#include <filesystem>
#include <vector>
#include "Modules/JSON/JSONDocument.h"
#include "Tools/DataBuilder/ShaderToolRunner.h"

namespace fs = std::filesystem;

namespace
{
// The program with the kernel's defines after its first line; the line numbers the validator
// gives are then those of the kernel's text, whose defines come first.
std::string ComputeKernelText(const std::string& program, const std::vector<std::string>& defines)
{
    // GLSL wants a #version directive ahead of everything but comments and white space, so a
    // program that opens with one must keep that line first. A program of a single line without a
    // line end gets one, or the first define would be joined to it.
    const size_t firstLine = program.find('\n');
    std::string text = program.substr(0, firstLine == std::string::npos ? program.size() : firstLine + 1);
    if (firstLine == std::string::npos)
        text += '\n';
    for (const std::string& define : defines)
    {
        // Only the first '=' splits: "SIZE=8" becomes "#define SIZE 8", "A=B=1" becomes "#define A
        // B=1", and a bare "FAST" becomes "#define FAST".
        const size_t equals = define.find('=');
        text += "#define " + (equals == std::string::npos ? define : define.substr(0, equals) + " " + define.substr(equals + 1)) + "\n";
    }
    if (firstLine != std::string::npos)
        text += program.substr(firstLine + 1);
    return text;
}
}

bool CompileComputeSource(ShaderToolRunner& runner, const std::string& sourcePath, const std::string& shownName, JSONValue& fields,
                          JSONAllocator& allocator, std::string& error, const ComputeKernelChecks* checks)
{
    std::string text;
    if (!ReadWholeText(sourcePath, text))
    {
        error = shownName + ": can't be read";
        return false;
    }
    JSONDocument source;
    ParseJSON(source, text.c_str());
    if (source.HasParseError() || !source.IsObject())
    {
        error = shownName + ": not a JSON object";
        return false;
    }
    if (!source.HasMember("name") || !source["name"].IsString() || !source.HasMember("program") || !source["program"].IsString() ||
        !source.HasMember("kernels") || !source["kernels"].IsArray() || source["kernels"].Empty())
    {
        error = shownName + ": needs \"name\", \"program\" and a non-empty list of \"kernels\"";
        return false;
    }
    const std::string programName = source["program"].GetString();
    // Two dots are refused anywhere in the name, so "a..b" fails too. A name with a folder in it,
    // such as "sub/blur.comp", is accepted and taken from the source's own folder.
    if (programName.empty() || programName.find("..") != std::string::npos || programName[0] == '/')
    {
        error = shownName + ": \"program\" names a text beside the source";
        return false;
    }
    std::string program;
    if (!ReadWholeText((fs::path(sourcePath).parent_path() / programName).string(), program))
    {
        error = shownName + ": the program " + programName + " can't be read";
        return false;
    }
    const std::string validator = GetShaderToolPaths().glslangValidator;
    JSONValue kernels(rapidjson::kArrayType);
    std::vector<ShaderToolJob> jobs;
    std::vector<std::string> names;
    std::vector<std::string> texts;
    // Names and texts are filled side by side, so one index means the same kernel in both. A
    // malformed kernel ends the call here, before any job is run.
    for (const JSONValue& kernel : source["kernels"].GetArray())
    {
        if (!kernel.IsObject() || !kernel.HasMember("name") || !kernel["name"].IsString() || kernel["name"].GetStringLength() == 0)
        {
            error = shownName + ": each kernel is {\"name\": \"<kernel name>\", \"defines\": [...]}";
            return false;
        }
        std::vector<std::string> defines;
        if (kernel.HasMember("defines"))
        {
            if (!kernel["defines"].IsArray())
            {
                error = shownName + ": kernel " + kernel["name"].GetString() + ": \"defines\" is a list of names";
                return false;
            }
            for (const JSONValue& define : kernel["defines"].GetArray())
            {
                if (!define.IsString() || define.GetStringLength() == 0)
                {
                    error = shownName + ": kernel " + kernel["name"].GetString() + ": \"defines\" is a list of names";
                    return false;
                }
                defines.push_back(define.GetString());
            }
        }
        names.push_back(kernel["name"].GetString());
        texts.push_back(ComputeKernelText(program, defines));
    }
    // Only the texts no earlier build passed go to the validator; jobOf maps a kernel to its job.
    std::vector<size_t> jobOf(texts.size(), SIZE_MAX);
    for (size_t i = 0; i < texts.size(); ++i)
    {
        // Without checks every text is validated. A skipped kernel keeps SIZE_MAX: if the second
        // of three passed before, jobOf is 0, SIZE_MAX, 1 and only two jobs are run.
        if (checks != nullptr && checks->passedBefore(texts[i]))
            continue;
        jobOf[i] = jobs.size();
        jobs.push_back({{validator, "-l", "-q", "--stdin", "-S", "comp"}, texts[i]});
    }
    const std::vector<ShaderToolResult> checked = runner.RunAll(jobs);
    // Goes through all the kernels, not the jobs, so skipped ones are stored too and the stored
    // order is that of the source.
    for (size_t i = 0; i < texts.size(); ++i)
    {
        if (jobOf[i] != SIZE_MAX)
        {
            const ShaderToolResult& result = checked[jobOf[i]];
            // Tested before the exit status, which says nothing about the kernel when the
            // validator never ran.
            if (!result.started)
            {
                error = shownName + ": " + validator + " can't be run";
                return false;
            }
            if (result.exitStatus != 0)
            {
                error = shownName + ": kernel " + names[i] + ": glslangValidator exit status " + std::to_string(result.exitStatus) + ":" +
                        ShaderToolErrorLines(result);
                return false;
            }
            // Recorded kernel by kernel: if the third fails, the first two are already noted as
            // passed.
            if (checks != nullptr)
                checks->passed(texts[i]);
        }
        // The strings are copied with the caller's allocator, because names and texts end with
        // this call while the fields live on.
        JSONValue entry(rapidjson::kObjectType);
        entry.AddMember("m_Name", JSONValue(names[i].c_str(), allocator), allocator);
        entry.AddMember("m_Source", JSONValue(texts[i].c_str(), allocator), allocator);
        kernels.PushBack(entry, allocator);
    }
    // PushBack and AddMember move the values they are given and leave them null, so each level is
    // finished before it is put into the next: kernels into the variant, the variant into the
    // list, the list into fields.
    JSONValue variant(rapidjson::kObjectType);
    variant.AddMember("m_Api", kComputeSourceApi, allocator);
    variant.AddMember("m_Level", kComputeSourceLevel, allocator);
    variant.AddMember("m_Kernels", kernels, allocator);
    JSONValue variants(rapidjson::kArrayType);
    variants.PushBack(variant, allocator);
    fields.AddMember("m_Name", JSONValue(source["name"].GetString(), allocator), allocator);
    fields.AddMember("m_Variants", variants, allocator);
    return true;
}
