// Runs a fuzz target over files and folders of inputs, as the regression test of its corpus:
// every file of a folder (sorted by name, so runs are repeatable), each copied into a buffer of
// exactly its size so that the sanitizers see any read past the input. Fails when no input was
// found, so a corpus folder that went missing is not a silent pass.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <dirent.h>
#include <sys/stat.h>
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
bool IsDirectory(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void CollectInputs(const std::string& path, std::vector<std::string>& out)
{
    if (!IsDirectory(path))
    {
        out.push_back(path);
        return;
    }
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(directory))
    {
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        CollectInputs(path + "/" + name, out);
}

bool ReadInput(const std::string& path, std::vector<uint8_t>& out)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    out.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    bool ok = ferror(file) == 0;
    fclose(file);
    return ok;
}
}

// Under AddressSanitizer an allocation beyond what any input of these readers may ask for fails
// the replay, as libFuzzer's -malloc_limit_mb fails a fuzzing run: a reader that sizes memory from
// a damaged field is caught even when the system would have granted the memory.
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=1024:allocator_may_return_null=0";
}

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i)
        CollectInputs(argv[i], inputs);
    if (inputs.empty())
    {
        fprintf(stderr, "no inputs found in the given paths\n");
        return 1;
    }
    std::vector<uint8_t> bytes;
    for (const std::string& path : inputs)
    {
        if (!ReadInput(path, bytes))
        {
            fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        fprintf(stderr, "input %s (%zu bytes)\n", path.c_str(), bytes.size());
        // Exactly sized, so one byte past the end is a sanitizer report.
        uint8_t* exact = static_cast<uint8_t*>(malloc(bytes.empty() ? 1 : bytes.size()));
        std::copy(bytes.begin(), bytes.end(), exact);
        LLVMFuzzerTestOneInput(exact, bytes.size());
        free(exact);
    }
    fprintf(stderr, "ran %zu inputs\n", inputs.size());
    return 0;
}
