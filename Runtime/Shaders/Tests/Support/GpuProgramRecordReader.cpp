/*
 * Parses one GPU program record from raw bytes in a single forward pass, then turns its keywords
 * into registry indices as a separate step. A small bounds-checked reader holds the position and a
 * failure flag that stays set, so reads after a failure yield zeros and empty strings and the
 * counted loops end. ReadRecord must run before InternRecordKeywords, which works on the keywords
 * it stored.
 */
#include "Runtime/Shaders/Tests/Support/GpuProgramRecordReader.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"

namespace record
{
namespace
{
struct Reader
{
    const uint8_t* at;
    const uint8_t* end;
    bool ok = true;

    uint32_t Word()
    {
        if (!ok || end - at < 4)
            return ok = false, 0;
        uint32_t value;
        // Copied with memcpy because a position in a byte buffer need not be aligned for a 32-bit
        // load.
        memcpy(&value, at, 4);
        at += 4;
        return value;
    }
    std::string String()
    {
        const uint32_t length = Word();
        // The text is followed by padding to a multiple of four: length 5 takes 8 bytes, of which
        // 5 go into the string.
        const size_t padded = (size_t(length) + 3) & ~size_t(3);
        if (!ok || size_t(end - at) < padded)
            return ok = false, std::string();
        std::string text(reinterpret_cast<const char*>(at), length);
        at += padded;
        return text;
    }
    Parameter ReadParameter()
    {
        Parameter p;
        p.name = String();
        p.type = Word();
        p.rows = Word();
        p.columns = Word();
        p.matrix = Word();
        p.arraySize = Word();
        p.index = Word();
        return p;
    }
};
}

bool ReadRecord(const uint8_t* data, size_t size, Record& out)
{
    Reader r{data, data + size};
    out = Record();
    out.version = r.Word();
    if (!r.ok || out.version < 201609011)
        return false;
    out.programType = r.Word();
    for (int i = 0; i < 4; ++i)
        r.Word();
    const uint32_t keywordCount = r.Word();
    for (uint32_t i = 0; r.ok && i < keywordCount; ++i)
        out.keywords.push_back(r.String());
    const uint32_t codeLength = r.Word();
    if (!r.ok || size_t(r.end - r.at) < codeLength)
        return false;
    out.code.assign(r.at, r.at + codeLength);
    // The skip over the padding is clamped to the bytes left, so the position cannot pass the end.
    r.at += std::min<size_t>((size_t(codeLength) + 3) & ~size_t(3), size_t(r.end - r.at));
    out.sourceMap = r.Word();
    const uint32_t channelCount = r.Word();
    for (uint32_t i = 0; r.ok && i < channelCount; ++i)
    {
        // Read into a local first, since C++ does not fix the order in which function arguments
        // are evaluated.
        const uint32_t source = r.Word();
        out.channels.emplace_back(source, r.Word());
    }
    const uint32_t blockCount = r.Word();
    for (uint32_t b = 0; r.ok && b < blockCount; ++b)
    {
        Block block;
        block.name = r.String();
        block.size = r.Word();
        const uint32_t parameters = r.Word();
        for (uint32_t p = 0; r.ok && p < parameters; ++p)
            block.parameters.push_back(r.ReadParameter());
        // Up to version 201703279 a block has no struct list, not even a count, so reading one
        // would swallow the next field.
        if (out.version > 201703279)
        {
            const uint32_t structs = r.Word();
            for (uint32_t s = 0; r.ok && s < structs; ++s)
            {
                Struct st;
                st.name = r.String();
                st.index = r.Word();
                st.arraySize = r.Word();
                st.size = r.Word();
                const uint32_t members = r.Word();
                for (uint32_t m = 0; r.ok && m < members; ++m)
                    st.members.push_back(r.ReadParameter());
                block.structs.push_back(std::move(st));
            }
        }
        out.blocks.push_back(std::move(block));
    }
    const uint32_t bindingCount = r.Word();
    for (uint32_t b = 0; r.ok && b < bindingCount; ++b)
    {
        Binding binding;
        binding.name = r.String();
        binding.kind = r.Word();
        binding.first = r.Word();
        binding.second = r.Word();
        if (binding.kind == 0 && out.version > 201708219)
            binding.flags = r.Word();
        out.bindings.push_back(std::move(binding));
    }
    return r.ok;
}

void InternRecordKeywords(Record& record)
{
    // Clearing first lets a second call replace the indices, which stay parallel to the keywords,
    // duplicates included.
    record.keywordIndices.clear();
    for (const std::string& keyword : record.keywords)
        record.keywordIndices.push_back(GetShaderKeywordIndex(keyword.c_str()));
}
}
