// The indented printer derives from the writer with the default write flags whatever flags it is
// given, so NaN and infinities are enabled through the default.
#define RAPIDJSON_WRITE_DEFAULT_FLAGS kWriteNanAndInfFlag
#include "Modules/JSON/JSONDocument.h"
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>
#include <atomic>
#include <cstring>
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/ThreadScratchBlock.h"

namespace
{
// Blocks of long-lived documents not freed yet. While there are none (a program that makes no
// such document), every block is temporary and nothing needs asking.
std::atomic<int64_t> s_LongLivedBlocks{0};

// Whether the block is the calling thread's temporary memory (its scratch block or the overflow
// behind it); every other block a JSON allocator makes is the default label's. The scratch block
// is asked first (two bounds), then the default allocator, so neither kind pays for a search of
// the overflow's tracked blocks.
bool IsTemporaryBlock(const void* pointer)
{
    if (s_LongLivedBlocks.load(std::memory_order_relaxed) == 0 || IsInThreadScratchBlock(pointer))
        return true;
    const BaseAllocator* longLived = GetMemoryManager().GetAllocator(kMemDefault);
    return longLived == nullptr || !longLived->Contains(pointer);
}
}

void* JSONAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    if (!m_LongLived)
        return MallocWithLabel(size, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    void* block = MallocWithLabel(size, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    if (block != nullptr)
        s_LongLivedBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void* JSONAllocator::Realloc(void* pointer, size_t oldSize, size_t newSize)
{
    if (newSize == 0)
    {
        Free(pointer);
        return nullptr;
    }
    if (pointer == nullptr)
        return Malloc(newSize);
    // A block grows in place through its own label; one made by an allocator of the other kind
    // (a value moved between documents) moves into this allocator's memory.
    if (IsTemporaryBlock(pointer) != m_LongLived)
        return ReallocWithLabel(pointer, newSize, 16, m_LongLived ? kMemDefault : kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    void* moved = Malloc(newSize);
    if (moved != nullptr)
    {
        memcpy(moved, pointer, oldSize < newSize ? oldSize : newSize);
        Free(pointer);
    }
    return moved;
}

void JSONAllocator::Free(void* pointer)
{
    if (pointer == nullptr)
        return;
    if (IsTemporaryBlock(pointer))
    {
        FreeWithLabel(pointer, kMemTempAlloc);
        return;
    }
    FreeWithLabel(pointer, kMemDefault);
    s_LongLivedBlocks.fetch_sub(1, std::memory_order_relaxed);
}

JSONAllocator& JSONAllocator::LongLived()
{
    static JSONAllocator allocator = [] {
        JSONAllocator made;
        made.m_LongLived = true;
        return made;
    }();
    return allocator;
}

JSONOutputStream::JSONOutputStream(core::string& out) : m_Out(out), m_Data(nullptr), m_Size(0), m_Capacity(0)
{
    m_Out.resize(0);
}

void JSONOutputStream::Grow(size_t n)
{
    const size_t needed = m_Size + n;
    const size_t doubled = m_Capacity * 2 < 256 ? 256 : m_Capacity * 2;
    // Only the text so far is kept: the bytes past it were reserved room, not text.
    m_Out.resize(m_Size);
    m_Out.resize(needed > doubled ? needed : doubled);
    m_Data = m_Out.data();
    m_Capacity = m_Out.size();
}

void JSONOutputStream::Finish()
{
    m_Out.resize(m_Size);
    m_Data = m_Out.data();
    m_Capacity = m_Size;
}

// The compact printer converts numbers straight into the output, as RapidJSON does for its own
// string buffer, instead of into a scratch buffer copied out byte by byte.
namespace rapidjson
{
typedef Writer<JSONOutputStream, UTF8<char>, UTF8<char>, JSONAllocator, kWriteNanAndInfFlag> JSONCompactWriter;
// The indented printer derives from this same writer.
static_assert(kWriteDefaultFlags == kWriteNanAndInfFlag, "the printers are built with NaN and infinities enabled");

template<>
inline bool JSONCompactWriter::WriteInt(int i)
{
    char* buffer = os_->Push(11);
    os_->Pop(size_t(11 - (internal::i32toa(i, buffer) - buffer)));
    return true;
}

template<>
inline bool JSONCompactWriter::WriteUint(unsigned u)
{
    char* buffer = os_->Push(10);
    os_->Pop(size_t(10 - (internal::u32toa(u, buffer) - buffer)));
    return true;
}

template<>
inline bool JSONCompactWriter::WriteInt64(int64_t i64)
{
    char* buffer = os_->Push(21);
    os_->Pop(size_t(21 - (internal::i64toa(i64, buffer) - buffer)));
    return true;
}

template<>
inline bool JSONCompactWriter::WriteUint64(uint64_t u64)
{
    char* buffer = os_->Push(20);
    os_->Pop(size_t(20 - (internal::u64toa(u64, buffer) - buffer)));
    return true;
}

template<>
inline bool JSONCompactWriter::WriteDouble(double d)
{
    if (internal::Double(d).IsNanOrInf())
    {
        const char* word = internal::Double(d).IsNan() ? "NaN" : (internal::Double(d).Sign() ? "-Infinity" : "Infinity");
        const size_t length = strlen(word);
        memcpy(os_->Push(length), word, length);
        return true;
    }
    char* buffer = os_->Push(25);
    os_->Pop(size_t(25 - (internal::dtoa(d, buffer, maxDecimalPlaces_) - buffer)));
    return true;
}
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
    JSONOutputStream stream(out);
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
        rapidjson::JSONCompactWriter writer(stream, &allocator, 32);
        value.Accept(writer);
    }
    stream.Finish();
}
