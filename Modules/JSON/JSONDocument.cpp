// The indented printer derives from the writer with the default write flags whatever flags it is
// given, so NaN and infinities are enabled through the default.
#define RAPIDJSON_WRITE_DEFAULT_FLAGS kWriteNanAndInfFlag
#include "Modules/JSON/JSONDocument.h"
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>
#include "Runtime/Memory/MemoryManager.h"

void* JSONAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    return MallocWithLabel(size, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
}

void* JSONAllocator::Realloc(void* pointer, size_t, size_t newSize)
{
    if (newSize == 0)
    {
        FreeWithLabel(pointer, kMemTempAlloc);
        return nullptr;
    }
    return ReallocWithLabel(pointer, newSize, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
}

void JSONAllocator::Free(void* pointer)
{
    FreeWithLabel(pointer, kMemTempAlloc);
}

JSONOutputStream::JSONOutputStream() : m_Bytes(kMemTempAlloc)
{
}

void JSONOutputStream::MoveToString(core::string& out)
{
    out.AssignChars(m_Bytes.data(), m_Bytes.size());
    m_Bytes.clear_dealloc();
}

void ParseJSON(JSONDocument& document, char* text, JSONParseMode mode)
{
    if (mode == kJSONParseInSitu)
        document.ParseInsitu<rapidjson::kParseInsituFlag | rapidjson::kParseNanAndInfFlag>(text);
    else
        document.Parse<rapidjson::kParseNanAndInfFlag>(text);
}

void ParseJSON(JSONDocument& document, const char* text)
{
    document.Parse<rapidjson::kParseNanAndInfFlag>(text);
}

void PrintJSON(const JSONValue& value, core::string& out, JSONPrintMode mode)
{
    JSONOutputStream stream;
    JSONAllocator allocator;
    if (mode == kJSONPrintIndented)
    {
        rapidjson::PrettyWriter<JSONOutputStream, rapidjson::UTF8<char>, rapidjson::UTF8<char>, JSONAllocator>
            writer(stream, &allocator, 32);
        writer.SetIndent(' ', 4);
        value.Accept(writer);
    }
    else
    {
        rapidjson::Writer<JSONOutputStream, rapidjson::UTF8<char>, rapidjson::UTF8<char>, JSONAllocator>
            writer(stream, &allocator, 32);
        value.Accept(writer);
    }
    stream.MoveToString(out);
}
