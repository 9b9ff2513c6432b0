/*
 * Turns one binary shader program record into a SerializedSubProgram and a copy of its code.
 * ParseGpuProgramRecord drives a single RecordCursor from front to back through the header,
 * keywords, code, vertex channels, parameter blocks and bindings. The Read helpers take the same
 * cursor by reference, so each must consume exactly the words of its item or everything after it
 * is misread. Failure sticks to the cursor: several reads may run before one check, and a failed
 * record gives null instead of a partial result.
 */
#include "Runtime/Shaders/Tessik/GpuProgramRecord.h"
#include <algorithm>
#include <cstring>
#include <string_view>
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"

namespace
{
// A cursor over the record that fails for good on the first item that does not fit.
class RecordCursor
{
public:
    RecordCursor(const uint8_t* begin, const uint8_t* end) : m_Begin(begin), m_At(begin), m_End(end) {}

    bool Failed() const { return m_Failed; }
    size_t Left() const { return size_t(m_End - m_At); }
    size_t Offset() const { return size_t(m_At - m_Begin); }

    uint32_t Word()
    {
        // A failed read gives 0, does not move and leaves the flag set, so callers can read
        // several words in a row and test Failed() once before they use the values.
        if (m_Failed || Left() < 4)
        {
            m_Failed = true;
            return 0;
        }
        uint32_t value;
        // Copied bytewise because the record may start at any address. The value takes the host's
        // byte order, so the host has to be little-endian like the record.
        memcpy(&value, m_At, 4);
        m_At += 4;
        return value;
    }
    // length bytes, then padding to four; the padded length must be left.
    const uint8_t* Bytes(uint32_t length, bool padded)
    {
        // Rounded in 64 bits: a length of 0xFFFFFFFE would wrap to 0 in 32 bits and pass the test
        // below. A length of 5 needs 8 bytes when padded and 5 when not.
        const uint64_t needed = padded ? (uint64_t(length) + 3) & ~uint64_t(3) : uint64_t(length);
        if (m_Failed || needed > Left())
        {
            m_Failed = true;
            return nullptr;
        }
        const uint8_t* bytes = m_At;
        m_At += needed;
        // The code's padding may be what the record ends with short of a full word.
        if (!padded)
            m_At += std::min<size_t>((4 - (length & 3)) & 3, Left());
        return bytes;
    }
    std::string_view String()
    {
        // If the length word fails, Bytes sees the flag and returns null. The view points into the
        // record without a copy, so it must not outlive the record's bytes.
        const uint32_t length = Word();
        const uint8_t* bytes = Bytes(length, true);
        return bytes != nullptr ? std::string_view(reinterpret_cast<const char*>(bytes), length) : std::string_view();
    }
    // A count of items of at least itemBytes each: no more than the bytes left can hold, so a
    // list is never reserved beyond what the record could describe.
    uint32_t Count(size_t itemBytes)
    {
        const uint32_t count = Word();
        // With 40 bytes left and 28 per item, a count of 1 passes and a count of 2 fails, as 56 is
        // more than 40. The product is 64-bit, so a huge count does not wrap back into range.
        if (!m_Failed && uint64_t(count) * itemBytes > Left())
            m_Failed = true;
        return m_Failed ? 0 : count;
    }

private:
    const uint8_t* m_Begin;
    const uint8_t* m_At;
    const uint8_t* m_End;
    bool m_Failed = false;
};

// A parameter's six words after its name.
struct RecordParameter
{
    std::string_view name;
    uint32_t type, rows, columns, isMatrix, arraySize, index;
};
// The least a parameter can take, 28 bytes: the length word of an empty name and six words. Count
// needs the minimum, as a larger figure would refuse valid records.
constexpr size_t kParameterBytes = 4 + 6 * 4;

bool ReadParameter(RecordCursor& cursor, RecordParameter& out)
{
    out.name = cursor.String();
    out.type = cursor.Word();
    out.rows = cursor.Word();
    out.columns = cursor.Word();
    out.isMatrix = cursor.Word();
    out.arraySize = cursor.Word();
    out.index = cursor.Word();
    return !cursor.Failed();
}

void AddParameter(const RecordParameter& p, std::string_view name, std::vector<VectorParameter>& vectors,
                  std::vector<MatrixParameter>& matrices)
{
    // Any nonzero flag means a matrix. A matrix keeps only the row count and a vector only the
    // column count, each narrowed to 8 bits.
    if (p.isMatrix != 0)
    {
        MatrixParameter& m = matrices.emplace_back();
        m.m_Name.assign(name.data(), name.size());
        m.m_Index = int32_t(p.index);
        m.m_ArraySize = int32_t(p.arraySize);
        m.m_Type = ShaderParamType(int32_t(p.type));
        m.m_RowCount = int8_t(p.rows);
    }
    else
    {
        VectorParameter& v = vectors.emplace_back();
        v.m_Name.assign(name.data(), name.size());
        v.m_Index = int32_t(p.index);
        v.m_ArraySize = int32_t(p.arraySize);
        v.m_Type = ShaderParamType(int32_t(p.type));
        v.m_Dim = int8_t(p.columns);
    }
}

// A block parameter: into a struct of the last constant buffer when its name's text before the
// first "." names one, else the last buffer's lists, else (no buffer yet) the loose lists.
void PlaceParameter(const RecordParameter& p, SerializedSubProgram& sub)
{
    if (sub.m_ConstantBuffers.empty())
    {
        AddParameter(p, p.name, sub.m_VectorParams, sub.m_MatrixParams);
        return;
    }
    ConstantBuffer& buffer = sub.m_ConstantBuffers.back();
    const size_t dot = p.name.find('.');
    if (dot != std::string_view::npos)
    {
        const std::string_view structName = p.name.substr(0, dot);
        for (StructParameter& s : buffer.m_StructParams)
            if (std::string_view(s.m_Name.c_str(), s.m_Name.size()) == structName)
            {
                AddParameter(p, p.name.substr(dot + 1), s.m_VectorMembers, s.m_MatrixMembers);
                return;
            }
    }
    AddParameter(p, p.name, buffer.m_VectorParams, buffer.m_MatrixParams);
}

bool ReadStruct(RecordCursor& cursor, SerializedSubProgram& sub)
{
    const std::string_view name = cursor.String();
    const uint32_t index = cursor.Word();
    const uint32_t arraySize = cursor.Word();
    const uint32_t structSize = cursor.Word();
    const uint32_t memberCount = cursor.Count(kParameterBytes);
    // A failed cursor gives an empty view without characters: nothing of it is kept.
    if (cursor.Failed())
        return false;
    StructParameter s;
    s.m_Name.assign(name.data(), name.size());
    s.m_Index = int32_t(index);
    s.m_ArraySize = int32_t(arraySize);
    s.m_StructSize = int32_t(structSize);
    for (uint32_t m = 0; m < memberCount && !cursor.Failed(); ++m)
    {
        RecordParameter member;
        if (!ReadParameter(cursor, member))
            return false;
        // Members read here are stored under their full path: member "color" of struct "Light"
        // becomes "Light.color".
        core::string full(name.data(), name.size());
        full += ".";
        full.append(member.name.data(), member.name.size());
        AddParameter(member, std::string_view(full.c_str(), full.size()), s.m_VectorMembers, s.m_MatrixMembers);
    }
    if (cursor.Failed())
        return false;
    // Structs belong to the last constant buffer; before the first one there is none to hold them.
    if (!sub.m_ConstantBuffers.empty())
        sub.m_ConstantBuffers.back().m_StructParams.push_back(std::move(s));
    // A struct of block 0 also ends here, read and then dropped: its words had to be consumed for
    // the next item to start in the right place.
    return true;
}

// The new buffer is added before any parameter is read, because PlaceParameter and ReadStruct take
// the last buffer as their target. During block 0 there is no buffer yet, which is how its
// parameters reach the loose lists.
bool ReadBlock(RecordCursor& cursor, uint32_t version, bool first, SerializedSubProgram& sub)
{
    const std::string_view name = cursor.String();
    const uint32_t size = cursor.Word();
    if (cursor.Failed())
        return false;
    // Block 0 holds the loose parameters; its name and size are not kept.
    if (!first)
    {
        ConstantBuffer& buffer = sub.m_ConstantBuffers.emplace_back();
        buffer.m_Name.assign(name.data(), name.size());
        buffer.m_Size = int32_t(size);
    }
    const uint32_t parameterCount = cursor.Count(kParameterBytes);
    // The count fits the bytes left, so room for it is bounded by the record: each list the
    // parameters go to gets it at once instead of growing by moves.
    if (parameterCount != 0)
    {
        // Whether a parameter is a vector or a matrix is known only once it is read, so both lists
        // get room for the full count.
        std::vector<VectorParameter>& vectors = first ? sub.m_VectorParams : sub.m_ConstantBuffers.back().m_VectorParams;
        std::vector<MatrixParameter>& matrices = first ? sub.m_MatrixParams : sub.m_ConstantBuffers.back().m_MatrixParams;
        vectors.reserve(vectors.size() + parameterCount);
        matrices.reserve(matrices.size() + parameterCount);
    }
    for (uint32_t p = 0; p < parameterCount && !cursor.Failed(); ++p)
    {
        RecordParameter parameter;
        if (!ReadParameter(cursor, parameter))
            return false;
        PlaceParameter(parameter, sub);
    }
    if (version > kGpuProgramRecordStructsAfter)
    {
        // A struct takes at least 20 bytes: a name length and four words. Older records have no
        // struct count at this place, and reading one would swallow the first word of the next
        // item.
        const uint32_t structCount = cursor.Count(4 + 4 * 4);
        for (uint32_t s = 0; s < structCount && !cursor.Failed(); ++s)
            if (!ReadStruct(cursor, sub))
                return false;
    }
    return !cursor.Failed();
}

bool ReadBinding(RecordCursor& cursor, uint32_t version, SerializedSubProgram& sub)
{
    const std::string_view name = cursor.String();
    const uint32_t kind = cursor.Word();
    const uint32_t first = cursor.Word();
    const uint32_t second = cursor.Word();
    // Only textures of newer records carry this fourth word; reading it for anything else would
    // shift all that follows.
    const uint32_t flags = kind == 0 && version > kGpuProgramRecordTextureFlagsAfter ? cursor.Word() : 0;
    if (cursor.Failed())
        return false;
    auto named = [&](auto& item) { item.m_Name.assign(name.data(), name.size()); };
    switch (kind)
    {
        case 0:
        {
            TextureParameter& t = sub.m_TextureParams.emplace_back();
            named(t);
            t.m_Index = int32_t(first);
            if (version > kGpuProgramRecordPackedTexturesAfter)
            {
                // Bit 0 is the multisample flag and the seven bits above it are the dimension:
                // flags of 5, binary 101, give dimension 2 and multisampled.
                t.m_Dim = ShaderTextureDimension(int32_t((flags >> 1) & 0x7F));
                t.m_MultiSampled = (flags & 1) != 0;
                t.m_SamplerIndex = int32_t(second);
            }
            else
            {
                // In the older layout the second word holds the dimension in its low byte, so
                // there is no sampler index to take from it.
                t.m_Dim = ShaderTextureDimension(int32_t(second & 0xFF));
                t.m_MultiSampled = version > kGpuProgramRecordTextureFlagsAfter && flags != 0;
                t.m_SamplerIndex = 0;
            }
            break;
        }
        case 1:
        {
            BufferBinding& b = sub.m_ConstantBufferBindings.emplace_back();
            named(b);
            b.m_Index = int32_t(first);
            break;
        }
        case 2:
        {
            BufferBinding& b = sub.m_BufferParams.emplace_back();
            named(b);
            b.m_Index = int32_t(first);
            break;
        }
        case 3:
        {
            UAVParameter& u = sub.m_UAVParams.emplace_back();
            named(u);
            u.m_Index = int32_t(first);
            u.m_OriginalIndex = int32_t(second);
            break;
        }
        case 4:
        {
            SamplerParameter& s = sub.m_Samplers.emplace_back();
            // The second word is the sampler value and the first its bind point, the reverse of
            // the order in the struct. The name is read but not kept.
            s.sampler = second;
            s.bindPoint = int32_t(first);
            break;
        }
        default:
            // An unknown kind adds nothing and does not fail the record; its name and three words
            // are already consumed, so the next binding still lines up.
            break;
    }
    return true;
}
}

uint32_t PeekGpuProgramType(const uint8_t* begin, const uint8_t* end)
{
    if (begin == nullptr || end < begin || end - begin < 8)
        return 0;
    uint32_t words[2];
    memcpy(words, begin, 8);
    return words[0] >= kGpuProgramRecordFirstVersion ? words[1] : 0;
}

// All or nothing: codeOffset, which may be null, is written only on success. Bytes left over after
// the last binding are not looked at.
std::unique_ptr<ParsedGpuProgram> ParseGpuProgramRecord(const uint8_t* begin, const uint8_t* end, uint32_t* codeOffset)
{
    if (begin == nullptr || end < begin)
        return nullptr;
    RecordCursor cursor(begin, end);
    const uint32_t version = cursor.Word();
    if (cursor.Failed() || version < kGpuProgramRecordFirstVersion)
        return nullptr;
    auto parsed = std::make_unique<ParsedGpuProgram>();
    SerializedSubProgram& sub = parsed->subProgram;
    sub.m_GpuProgramType = int32_t(cursor.Word());
    for (int skipped = 0; skipped < 4; ++skipped)
        cursor.Word();

    // A keyword takes at least its length word, hence 4 bytes per item.
    const uint32_t keywordCount = cursor.Count(4);
    for (uint32_t k = 0; k < keywordCount && !cursor.Failed(); ++k)
    {
        const std::string_view keyword = cursor.String();
        if (cursor.Failed())
            break;
        // The registry takes terminated names; keywords are short, so they rarely need the heap.
        char shortName[64];
        core::string longName;
        const char* name = shortName;
        // The strict comparison leaves room for the terminator: 63 characters fit the array, 64 go
        // to longName. That string is declared outside the branch because name points into it
        // until the lookup is done.
        if (keyword.size() < sizeof(shortName))
        {
            memcpy(shortName, keyword.data(), keyword.size());
            shortName[keyword.size()] = '\0';
        }
        else
        {
            longName.assign(keyword.data(), keyword.size());
            name = longName.c_str();
        }
        bool ignored = false;
        const int index = GetShaderKeywordIndex(name, &ignored);
        if (!ignored && index >= 0)
            sub.m_KeywordSet.Enable(index);
    }

    const uint32_t codeLength = cursor.Word();
    // Taken after the length word and before the code is consumed, so it is the place of the first
    // code byte. Without keywords that is 32: eight words for version, type, the four skipped
    // ones, keyword count and code length.
    const size_t offset = cursor.Offset();
    const uint8_t* code = cursor.Bytes(codeLength, false);
    // Also catches any failure since the version word, in the type, the skipped words or the
    // keywords. The copy below relies on it, as code is null after a failure.
    if (cursor.Failed())
        return nullptr;
    parsed->code.assign(code, code + codeLength);

    sub.m_Channels.m_SourceMap |= int32_t(cursor.Word());
    const uint32_t channelCount = cursor.Count(8);
    for (uint32_t c = 0; c < channelCount && !cursor.Failed(); ++c)
    {
        const uint32_t source = cursor.Word();
        const uint32_t target = cursor.Word();
        if (cursor.Failed())
            break;
        // A source past the map's 32 bits names no vertex channel: the binding is dropped.
        if (source >= 32)
            continue;
        // The shift is unsigned because source 31 reaches the sign bit. The bit is added to those
        // of the map word read above.
        sub.m_Channels.m_SourceMap |= int32_t(1u << source);
        bool replaced = false;
        // A target has one entry, and the last binding for it wins: the pairs (0, 3) and (1, 3)
        // leave a single channel from source 1 to target 3.
        for (ShaderBindChannel& existing : sub.m_Channels.m_Channels)
            if (existing.target == int8_t(target))
            {
                existing.source = int8_t(source);
                replaced = true;
                break;
            }
        if (!replaced)
            sub.m_Channels.m_Channels.push_back(ShaderBindChannel{int8_t(source), int8_t(target)});
    }

    // A block takes at least three words: name length, size and parameter count.
    const uint32_t blockCount = cursor.Count(4 + 4 + 4);
    sub.m_ConstantBuffers.reserve(blockCount);
    for (uint32_t b = 0; b < blockCount && !cursor.Failed(); ++b)
        if (!ReadBlock(cursor, version, b == 0, sub))
            return nullptr;
    // A binding takes at least a name length and three words. Textures share the list with the
    // other kinds, so the count is an upper bound for them.
    const uint32_t bindingCount = cursor.Count(4 + 3 * 4);
    sub.m_TextureParams.reserve(bindingCount);
    for (uint32_t b = 0; b < bindingCount && !cursor.Failed(); ++b)
        if (!ReadBinding(cursor, version, sub))
            return nullptr;
    // Needed even though the loops return on failure: a count that fails comes back as 0 and its
    // loop never runs.
    if (cursor.Failed())
        return nullptr;
    if (codeOffset != nullptr)
        *codeOffset = uint32_t(offset);
    return parsed;
}
