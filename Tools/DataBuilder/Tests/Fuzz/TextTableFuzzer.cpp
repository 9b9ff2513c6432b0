// The text-table reader over any text: parsed, and when it is taken, both languages' XML written;
// every field and keyed text of the table is an element of the document.
#include <cstring>
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Tools/DataBuilder/TextTableSource.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const core::string text(reinterpret_cast<const char*>(data), size);
    TextTableSource table;
    core::string error;
    if (!table.Parse(text, error))
    {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    if (table.fields.size() != size_t(TextTableSource::kFieldCount))
        __builtin_trap();
    for (int language = 0; language < TextTableSource::kLanguageCount; ++language)
    {
        const core::string xml = table.WriteXml(language, "Keyed/");
        for (const TextTableRow& row : table.fields)
            if (xml.find(("<" + row.name + ">").c_str()) == core::string::npos && xml.find(("<" + row.name + " ").c_str()) == core::string::npos)
                __builtin_trap();
    }
    return 0;
}
