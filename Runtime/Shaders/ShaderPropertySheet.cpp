/*
 * Keeps shader values as names and descriptor words ordered by type, beside one byte buffer filled
 * in order of addition. The setters find or add a property and only then take the value bytes,
 * because an addition can move them; taking them through WritableValues also renews the value
 * stamp. An addition shifts the indices of all later types but leaves value offsets alone, so the
 * texture code passes offsets around and keeps companion vectors as positions among the vectors.
 * Two atomic counters shared by the sheets feed the stamps. ComputeHash has to run before
 * SerializeTo, which writes the hashes as they stand, and InitFromSerialized reads such a copy in
 * place.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include <atomic>
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/HashFunctions.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Indexed by ShaderPropertyType, so the order here must follow the enum: float, vector, matrix,
// texture, buffer.
const size_t kElementSize[kShaderPropTypeCount] = {4, 16, 64, sizeof(Tessik::TextureBinding), 4};
constexpr uint32_t kLayoutHashSeed = 0x8f37154bu;
// Range table and the two hashes around the arrays of a flat copy.
constexpr size_t kFlatRangeBytes = (kShaderPropTypeCount + 1) * sizeof(int32_t);
// 6 range entries of 4 bytes and 2 hashes of 4 bytes make 32 bytes, which is the whole flat copy
// of an empty sheet.
constexpr size_t kFlatFixedBytes = kFlatRangeBytes + 2 * sizeof(uint32_t);

// Every empty sheet has the same layout, so it carries one stamp: a sheet cleared for each batch
// of draws then keeps hitting the writers' index tables instead of filling them with layouts seen
// once. The counter starts past it.
constexpr uint64_t kEmptyLayoutStamp = 1;

// The first call answers 2, one past the stamp of empty sheets. Relaxed order is enough because a
// stamp only has to be unique; it publishes no other data.
uint64_t NewLayoutStamp()
{
    static std::atomic<uint64_t> s_LastStamp{kEmptyLayoutStamp};
    return s_LastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Value stamps: each thread takes them from a block of its own, so a write costs no atomic
// operation; blocks never overlap, so a stamp is never given twice.
constexpr uint64_t kValueStampBlock = uint64_t(1) << 16;
// The first block starts at 65536, so no sheet carries a value stamp below that.
std::atomic<uint64_t> s_NextValueStampBlock{kValueStampBlock};

// Asked again at each store and each converting read; a change of colour space does not convert
// values already stored.
bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}
}

// A negative code answers 0 too, so the table is not read outside its bounds.
size_t ShaderPropertySheet::GetElementSize(int type)
{
    return type >= 0 && type < kShaderPropTypeCount ? kElementSize[type] : 0;
}

// The sRGB curve up to 1, then a plain 2.2 power for brighter values: 0.5 gives about 0.214 and 2
// gives about 4.59. Negative input takes the linear segment and keeps its sign.
float ShaderPropertySheet::GammaToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return powf((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return powf(v, 2.2f);
}

// Inverse of GammaToLinear for values from 0 up, with exponents 1/2.4 below 1 and 1/2.2 above.
// Negative input becomes 0, so a negative value does not survive a round trip.
float ShaderPropertySheet::LinearToGamma(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * powf(v, 0.41666667f) - 0.055f;
    if (v == 1.0f)
        return 1.0f;
    return powf(v, 0.45454547f);
}

// Equal next and end mean an empty block, so a thread's first write fetches one. Constant
// initialisation spares each access a check for whether the variable has been set up.
constinit thread_local ShaderPropertySheet::ValueStampBlock ShaderPropertySheet::t_ValueStamps = {0, 0};

// Reached when the thread's block is used up. It hands out the first of 65536 stamps and leaves
// next on the second. Stamps taken by different threads are unique but say nothing about which
// write came first.
uint64_t ShaderPropertySheet::NewValueStampBlock()
{
    ValueStampBlock& block = t_ValueStamps;
    block.next = s_NextValueStampBlock.fetch_add(kValueStampBlock, std::memory_order_relaxed);
    block.end = block.next + kValueStampBlock;
    return block.next++;
}

// The empty range table puts every type at 0 to 0, so lookups on a new sheet find nothing. The
// layout stamp is shared with other empty sheets while the value stamp is the sheet's own.
ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : ThreadSharedObject<ShaderPropertySheet>(label), m_Names(label), m_Descriptors(label), m_ValueBuffer(label), m_RangeBegin(),
      m_ValueHash(0), m_LayoutHash(0), m_LayoutStamp(kEmptyLayoutStamp), m_ValueStamp(NewValueStamp())
{
}

// The layout stamp is taken over because every index and offset is the same in the copy, so index
// tables built for the source keep working. The value stamp is new, since later writes to either
// sheet must not look alike.
ShaderPropertySheet::ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& source)
    : ThreadSharedObject<ShaderPropertySheet>(label), m_Names(source.m_Names, label), m_Descriptors(source.m_Descriptors, label),
      m_ValueBuffer(source.m_ValueBuffer, label), m_RangeBegin(), m_ValueHash(source.m_ValueHash), m_LayoutHash(source.m_LayoutHash),
      m_LayoutStamp(source.m_LayoutStamp), m_ValueStamp(NewValueStamp())
{
    memcpy(m_RangeBegin, source.m_RangeBegin, sizeof(m_RangeBegin));
}

ShaderPropertySheet::~ShaderPropertySheet()
{
    // The arrays free only storage they own; borrowed flat-copy bytes stay with their owner.
}

namespace
{
// Copies the elements into a second array under the same memory label and swaps it in. The
// borrowed array leaves with the local one, whose destructor does not free bytes it does not own.
// An array that owns its storage is left as it is.
template<class Array>
void TakeOwnership(Array& array)
{
    if (array.owns_data())
        return;
    Array owned(array.get_memory_label());
    owned.assign(array.begin(), array.end());
    array.swap(owned);
}
}

// Must run before anything that grows an array. Pointers to values taken earlier may still point
// at the borrowed bytes afterwards, so callers look them up again.
void ShaderPropertySheet::OwnBorrowedStorage()
{
    // A sheet over flat-copy bytes copies them before it grows, so the caller's bytes never change.
    TakeOwnership(m_Names);
    TakeOwnership(m_Descriptors);
    TakeOwnership(m_ValueBuffer);
}

// Unlike OwnBorrowedStorage this throws the contents away without copying them. The range table
// and stamps still describe the old contents, so the caller has to reset or refill them straight
// away, as CopyFrom and Clear do.
void ShaderPropertySheet::DropBorrowedStorage()
{
    // Writing into borrowed bytes would change the caller's flat copy: give the arrays their own.
    if (!m_Names.owns_data())
        m_Names.clear_dealloc();
    if (!m_Descriptors.owns_data())
        m_Descriptors.clear_dealloc();
    if (!m_ValueBuffer.owns_data())
        m_ValueBuffer.clear_dealloc();
}

// Decides by the name array, so it has to be called after the names have changed; called before
// them, a cleared sheet would miss the shared empty stamp.
void ShaderPropertySheet::NewLayout()
{
    m_LayoutStamp = m_Names.empty() ? kEmptyLayoutStamp : NewLayoutStamp();
}

// Replaces the contents but not the reference count or memory labels, and reuses storage the sheet
// already owns. Hashes are copied as the source has them, current or not.
void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& source)
{
    // A sheet copied onto itself would otherwise drop or overwrite the arrays it is about to read.
    if (&source == this)
        return;
    DropBorrowedStorage();
    m_Names.reserve(source.m_Names.size());
    m_Descriptors.reserve(source.m_Descriptors.size());
    m_ValueBuffer.reserve(source.m_ValueBuffer.size());
    m_Names.assign(source.m_Names.begin(), source.m_Names.end());
    m_Descriptors.assign(source.m_Descriptors.begin(), source.m_Descriptors.end());
    m_ValueBuffer.assign(source.m_ValueBuffer.begin(), source.m_ValueBuffer.end());
    memcpy(m_RangeBegin, source.m_RangeBegin, sizeof(m_RangeBegin));
    m_ValueHash = source.m_ValueHash;
    m_LayoutHash = source.m_LayoutHash;
    m_LayoutStamp = source.m_LayoutStamp;
    m_ValueStamp = NewValueStamp();
}

// Leaves both hashes at 0, the same result ComputeHash gives for a sheet without properties.
void ShaderPropertySheet::Clear(bool keepMemory)
{
    // Without this, keepMemory would leave the arrays at length 0 over the caller's bytes, and the
    // next addition could write there.
    DropBorrowedStorage();
    memset(m_RangeBegin, 0, sizeof(m_RangeBegin));
    m_ValueHash = 0;
    m_LayoutHash = 0;
    if (keepMemory)
    {
        m_Names.resize_uninitialized(0);
        m_Descriptors.resize_uninitialized(0);
        m_ValueBuffer.resize_uninitialized(0);
    }
    else
    {
        m_Names.clear_dealloc();
        m_Descriptors.clear_dealloc();
        m_ValueBuffer.clear_dealloc();
    }
    NewLayout();
    m_ValueStamp = NewValueStamp();
}

// Changes neither stamp, because indices, offsets and values stay the same, but it can move the
// arrays and so ends the life of pointers into them.
void ShaderPropertySheet::Reserve(int propertyCount)
{
    OwnBorrowedStorage();
    m_Names.reserve(size_t(propertyCount));
    m_Descriptors.reserve(size_t(propertyCount));
}

// The figure is the total size of the value buffer, not an amount on top of what it holds.
void ShaderPropertySheet::ReserveValueBytes(size_t bytes)
{
    OwnBorrowedStorage();
    m_ValueBuffer.reserve(bytes);
}

// The holder's pointer is updated in place, so other copies of that pointer must not be used for
// writing. With a count of 3, the old sheet ends at 2 and the holder gets a new one with a count
// of 1.
ShaderPropertySheet& ShaderPropertySheet::MakePrivate(ShaderPropertySheet*& sheet, MemLabelId label)
{
    if (sheet == nullptr)
        sheet = ZELKO_NEW_ALIGNED(ShaderPropertySheet, label, 16)(label);
    else if (sheet->GetRefCount() != 1)
    {
        ShaderPropertySheet* copy = ZELKO_NEW_ALIGNED(ShaderPropertySheet, label, 16)(label, *sheet);
        // The reference is given up only after the copy is complete: other holders may release
        // theirs meanwhile, and this call could then destroy the source.
        sheet->Release();
        sheet = copy;
    }
    return *sheet;
}


// Offset 0 is a valid answer, the place of the first value added, so callers test for a negative
// number and not for zero.
int ShaderPropertySheet::FindValueOffset(FastPropertyName name, ShaderPropertyType type) const
{
    const int index = FindPropertyInRange(name, type);
    return index >= 0 ? GetValueOffset(index) : -1;
}

// Looks through all types, since a name may exist under more than one; the other lookups search a
// single type's range.
bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    for (const FastPropertyName& n : m_Names)
        if (n == name)
            return true;
    return false;
}

// Takes the end of the new value, not its start. An end of exactly 1048576 still fits, as a value
// of at least one byte then starts at 0xFFFFF or below and its offset fills no more than 20 bits.
bool ShaderPropertySheet::ExceedsValueLimit(size_t end)
{
    if (end <= kMaxValueBytes)
        return false;
    ErrorString("Shader property sheet is full: the value does not fit its 1 MiB buffer");
    return true;
}

// With one float and two vectors the range table is 0, 1, 3, 3, 3, 3. Adding a float inserts it at
// index 1 and gives 0, 2, 4, 4, 4, 4: both vectors move up by one, yet each keeps its position
// among the vectors and its value offset.
int ShaderPropertySheet::AddNewProperty(FastPropertyName name, ShaderPropertyType type, int count)
{
    ZELKO_FAIL_IF(int(type) < 0 || type >= kShaderPropTypeCount, -1, "Shader property (%s) has no property type %d",
                  FastPropertyName::GetName(name.index), int(type));
    ZELKO_FAIL_IF(count < 1 || count > kMaxArraySize, -1, "Shader property (%s) cannot hold %d elements: arrays hold 1 to %d",
                  FastPropertyName::GetName(name.index), count, kMaxArraySize);
    const size_t offset = m_ValueBuffer.size();
    const size_t bytes = kElementSize[type] * size_t(count);
    // The last check that can refuse, placed before the first change so that a refused property
    // leaves the sheet as it was.
    if (ExceedsValueLimit(offset + bytes))
        return -1;
    OwnBorrowedStorage();
    const int index = m_RangeBegin[type + 1];
    // Every later type starts one index higher, and the last entry, the total count, grows with
    // them.
    for (int t = type + 1; t <= kShaderPropTypeCount; ++t)
        ++m_RangeBegin[t];
    // For example offset 20 with 3 elements gives 0x00300014. Both mark bits start clear; setters
    // add them afterwards.
    const uint32_t descriptor = uint32_t(offset) | (uint32_t(count) << kArraySizeShift);
    m_Names.insert(m_Names.begin() + index, name);
    m_Descriptors.insert(m_Descriptors.begin() + index, descriptor);
    if (m_ValueBuffer.capacity() < offset + bytes)
        m_ValueBuffer.reserve(offset + bytes);
    // The new bytes hold no defined value until the caller writes them, and pointers taken before
    // this may be stale.
    m_ValueBuffer.resize_uninitialized(offset + bytes);
    NewLayout();
    return index;
}

// A property that exists is answered whatever its element count, so callers that write several
// elements must check GetArraySize. With kFlagForceAdd a name can occur twice in a type; searches
// then find the one added first.
int ShaderPropertySheet::GetOrAddProperty(FastPropertyName name, ShaderPropertyType type, int count, int flags)
{
    // A type outside the enum skips the search, which would index past the range table, and goes
    // on to AddNewProperty to be refused and logged.
    if ((flags & kFlagForceAdd) == 0 && int(type) >= 0 && type < kShaderPropTypeCount)
    {
        const int index = FindPropertyInRange(name, type);
        if (index >= 0)
            return index;
    }
    return AddNewProperty(name, type, count);
}

// The two ranges must not overlap, because the unconverted path is a plain memcpy.
void ShaderPropertySheet::StoreConverted(float* to, const float* from, int count, bool marked)
{
    if (marked && IsLinearColorSpace())
        for (int i = 0; i < count; ++i)
            to[i] = GammaToLinear(from[i]);
    else
        memcpy(to, from, size_t(count) * sizeof(float));
}

int ShaderPropertySheet::SetFloatSlow(FastPropertyName name, int flags, float value)
{
    const int index = GetOrAddProperty(name, kShaderPropFloat, 1, flags);
    if (index < 0)
        return -1;
    // The mark is set before the store because the store reads it. No setter takes it off, so a
    // later SetFloat without flags is converted as well: 0.5 is stored as about 0.214 in linear
    // colour space.
    if (flags & kFlagGammaSpace)
        m_Descriptors[index] |= kGammaMark;
    float* to = reinterpret_cast<float*>(WritableValues() + GetValueOffset(index));
    StoreConverted(to, &value, 1, IsGammaMarked(index));
    return index;
}

// Only x, y and z go through the conversion; w is stored as given, marked or not.
int ShaderPropertySheet::SetVector(FastPropertyName name, const Vector4f& value, int flags)
{
    const int index = GetOrAddProperty(name, kShaderPropVector, 1, flags);
    if (index < 0)
        return -1;
    if (flags & kFlagGammaSpace)
        m_Descriptors[index] |= kGammaMark;
    float* to = reinterpret_cast<float*>(WritableValues() + GetValueOffset(index));
    StoreConverted(to, &value.x, 3, IsGammaMarked(index));
    to[3] = value.w;
    return index;
}

int ShaderPropertySheet::SetVectorComponent(FastPropertyName name, int component, const Vector4f& defaultValue, int flags, float value)
{
    ZELKO_FAIL_IF(component < 0 || component > 3, -1, "Shader property (%s) has no vector component %d: components are 0 to 3",
                  FastPropertyName::GetName(name.index), component);
    const bool colour = component < 3 && IsLinearColorSpace();
    const int existing = (flags & kFlagForceAdd) == 0 ? FindPropertyInRange(name, kShaderPropVector) : -1;
    // A copy by value, and defaultValue is not read after the property is added, so a caller may
    // pass a reference to a vector in this same sheet.
    Vector4f start = defaultValue;
    if (existing >= 0)
        memcpy(&start.x, GetValuePtr(existing), sizeof(Vector4f));
    else if ((flags & kFlagGammaSpace) && colour)
        for (int i = 0; i < 3; ++i)
            start[i] = GammaToLinear(defaultValue[i]);
    const int index = existing >= 0 ? existing : GetOrAddProperty(name, kShaderPropVector, 1, flags);
    if (index < 0)
        return -1;
    if (flags & kFlagGammaSpace)
        m_Descriptors[index] |= kGammaMark;
    // Only the new component is converted; the others stay in their stored form and suffer no
    // rounding. In linear colour space a marked (0.2, 0.3, 0.4, 1) with component 1 set to 0.5
    // becomes about (0.2, 0.214, 0.4, 1).
    start[component] = colour && IsGammaMarked(index) ? GammaToLinear(value) : value;
    memcpy(WritableValues() + GetValueOffset(index), &start.x, sizeof(Vector4f));
    return index;
}

// Of the flags only kFlagForceAdd has an effect, here and in SetBuffer: neither type is marked or
// converted.
int ShaderPropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value, int flags)
{
    const int index = GetOrAddProperty(name, kShaderPropMatrix, 1, flags);
    if (index >= 0)
        memcpy(WritableValues() + GetValueOffset(index), value.GetPtr(), kElementSize[kShaderPropMatrix]);
    return index;
}

int ShaderPropertySheet::SetBuffer(FastPropertyName name, uint32_t handle, int flags)
{
    const int index = GetOrAddProperty(name, kShaderPropBuffer, 1, flags);
    if (index >= 0)
        memcpy(WritableValues() + GetValueOffset(index), &handle, sizeof(handle));
    return index;
}

// Elements are stored byte for byte, without gamma conversion. Writing fewer elements than the
// property holds leaves the tail alone: 3 into an array of 8 keeps elements 3 to 7. The source
// must not lie in this sheet's own value bytes, which an addition may move.
int ShaderPropertySheet::SetArray(FastPropertyName name, ShaderPropertyType type, const void* source, int count)
{
    if (count < 1)
        return -1;
    if (count > kMaxArraySize)
    {
        WarningString(Format("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", FastPropertyName::GetName(name.index),
                             count, kMaxArraySize).c_str());
        count = kMaxArraySize;
    }
    // The count matters only if the property is new. A bad type comes back as -1 here, before the
    // element size is looked up.
    const int index = GetOrAddProperty(name, type, count, 0);
    if (index < 0)
        return -1;
    // The next value may start right behind this one, so writing past the first element count
    // would overwrite another property.
    const int stored = GetArraySize(index);
    if (stored < count)
    {
        WarningString(Format("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                             FastPropertyName::GetName(name.index), count, stored).c_str());
        count = stored;
    }
    unsigned char* to = WritableValues() + GetValueOffset(index);
    const size_t bytes = kElementSize[type] * size_t(count);
    if (source != nullptr)
        memcpy(to, source, bytes);
    else
        memset(to, 0, bytes);
    return index;
}

// The answer is the index to pass as the next hint. An addition can make a hint stale, and the
// call then falls back to the full search and answers the right index.
int ShaderPropertySheet::SetFloatHinted(FastPropertyName name, float value, int hint)
{
    // The range test comes first, so -1 or an index past the floats never reaches the name array.
    // The name test catches an index that now belongs to another float.
    if (hint >= m_RangeBegin[kShaderPropFloat] && hint < m_RangeBegin[kShaderPropFloat + 1] && m_Names[hint] == name)
    {
        float* to = reinterpret_cast<float*>(WritableValues() + GetValueOffset(hint));
        if (IsGammaMarked(hint))
            StoreConverted(to, &value, 1, true);
        else
            memcpy(to, &value, sizeof(value));
        return hint;
    }
    return SetFloat(name, 0, value);
}

int ShaderPropertySheet::SetVectorHinted(FastPropertyName name, const Vector4f& value, int hint)
{
    // The same test as in SetFloatHinted, against the vector range, so that a float or matrix of
    // the same name is not overwritten.
    if (hint >= m_RangeBegin[kShaderPropVector] && hint < m_RangeBegin[kShaderPropVector + 1] && m_Names[hint] == name)
    {
        float* to = reinterpret_cast<float*>(WritableValues() + GetValueOffset(hint));
        if (IsGammaMarked(hint))
        {
            StoreConverted(to, &value.x, 3, true);
            to[3] = value.w;
        }
        else
            memcpy(to, &value.x, sizeof(Vector4f));
        return hint;
    }
    return SetVector(name, value, 0);
}

// Expects a valid float index and does not check it. This overload undoes the gamma conversion,
// while the overload that takes a name gives the stored number: about 0.5 against about 0.214 for
// a marked 0.5 in linear colour space.
float ShaderPropertySheet::GetFloat(int propertyIndex) const
{
    const float stored = *GetValuePtr(propertyIndex);
    return IsGammaMarked(propertyIndex) && IsLinearColorSpace() ? LinearToGamma(stored) : stored;
}

Vector4f ShaderPropertySheet::GetVector(int propertyIndex) const
{
    Vector4f value;
    memcpy(&value.x, GetValuePtr(propertyIndex), sizeof(Vector4f));
    if (IsGammaMarked(propertyIndex) && IsLinearColorSpace())
        for (int i = 0; i < 3; ++i)
            value[i] = LinearToGamma(value[i]);
    return value;
}

// The pointer leads into the value buffer, so it holds only until the next addition, reserve, copy
// or clear.
const Vector4f* ShaderPropertySheet::FindVector(FastPropertyName name) const
{
    const int index = FindPropertyInRange(name, kShaderPropVector);
    return index >= 0 ? reinterpret_cast<const Vector4f*>(GetValuePtr(index)) : nullptr;
}

bool ShaderPropertySheet::GetFloat(FastPropertyName name, float& out) const
{
    const int index = FindPropertyInRange(name, kShaderPropFloat);
    if (index < 0)
        return false;
    out = *GetValuePtr(index);
    return true;
}

// Each hash seeds the next: names, then descriptors, then values. The value hash therefore depends
// on the layout too, and marks in the descriptors change both. Setters do not update the hashes,
// so call this after the last write.
uint32_t ShaderPropertySheet::ComputeHash()
{
    if (m_Names.empty())
    {
        m_ValueHash = 0;
        m_LayoutHash = 0;
        return 0;
    }
    uint32_t h = ComputeXXH32(m_Names.data(), m_Names.size() * sizeof(FastPropertyName), kLayoutHashSeed);
    h = ComputeXXH32(m_Descriptors.data(), m_Descriptors.size() * sizeof(uint32_t), h);
    m_LayoutHash = h;
    m_ValueHash = ComputeXXH32(m_ValueBuffer.data(), m_ValueBuffer.size(), h);
    return m_ValueHash;
}

// Counts 4 bytes for each name, so FastPropertyName must stay that size. A sheet with a single
// float takes 32 + 8 + 4 = 44 bytes.
size_t ShaderPropertySheet::GetSerializedSize() const
{
    return m_ValueBuffer.size() + 4 * (m_Names.size() + m_Descriptors.size()) + kFlatFixedBytes;
}

// The buffer must hold GetSerializedSize bytes. Values land at offset 24 + 8 times the property
// count, which keeps their start 4-byte aligned in an aligned buffer.
void ShaderPropertySheet::SerializeTo(void* buffer) const
{
    unsigned char* to = static_cast<unsigned char*>(buffer);
    for (int t = 0; t <= kShaderPropTypeCount; ++t)
    {
        const int32_t begin = m_RangeBegin[t];
        memcpy(to, &begin, sizeof(begin));
        to += sizeof(begin);
    }
    const size_t nameBytes = m_Names.size() * sizeof(FastPropertyName);
    memcpy(to, m_Names.data(), nameBytes);
    to += nameBytes;
    const size_t descriptorBytes = m_Descriptors.size() * sizeof(uint32_t);
    memcpy(to, m_Descriptors.data(), descriptorBytes);
    to += descriptorBytes;
    memcpy(to, m_ValueBuffer.data(), m_ValueBuffer.size());
    to += m_ValueBuffer.size();
    // memcpy puts no demand on the alignment of the place where the value bytes end.
    memcpy(to, &m_ValueHash, sizeof(m_ValueHash));
    memcpy(to + sizeof(m_ValueHash), &m_LayoutHash, sizeof(m_LayoutHash));
}

bool ShaderPropertySheet::InitFromSerialized(const void* buffer, size_t size)
{
    // Clearing first means every failure below leaves an empty sheet behind.
    Clear(false);
    const unsigned char* from = static_cast<const unsigned char*>(buffer);
    int32_t ranges[kShaderPropTypeCount + 1] = {};
    // The arrays will point straight into the buffer, so names and descriptors need their 4-byte
    // alignment there.
    bool valid = from != nullptr && size >= kFlatFixedBytes && (reinterpret_cast<uintptr_t>(from) & 3) == 0;
    if (valid)
    {
        memcpy(ranges, from, sizeof(ranges));
        // A table that starts at 0 and does not decrease has no negative entries, which makes the
        // conversion of the count to an unsigned number sound.
        valid = ranges[0] == 0;
        for (int t = 0; t < kShaderPropTypeCount && valid; ++t)
            valid = ranges[t] <= ranges[t + 1];
    }
    const uint64_t count = valid ? uint64_t(ranges[kShaderPropTypeCount]) : 0;
    valid = valid && kFlatFixedBytes + 8 * count <= size;
    // The number of value bytes is not stored; it is what the size leaves over, as 44 - 32 - 8 = 4
    // for a single float. The size must therefore be exactly what was written, or the hashes would
    // be read from the wrong place.
    const size_t valueBytes = valid ? size_t(size - kFlatFixedBytes - 8 * count) : 0;
    // Every value must lie inside the value bytes, so that no read runs past the buffer.
    for (int t = 0; t < kShaderPropTypeCount && valid; ++t)
        for (int i = ranges[t]; i < ranges[t + 1] && valid; ++i)
        {
            uint32_t d = 0;
            // Descriptors follow the range table and the names, hence one step of 4 * count before
            // the 4 * i of this property.
            memcpy(&d, from + kFlatRangeBytes + 4 * (count + uint64_t(i)), sizeof(d));
            valid = (d & kValueOffsetMask) + kElementSize[t] * ((d >> kArraySizeShift) & kArraySizeMask) <= valueBytes;
        }
    // Up to here the copy has only been read into locals, so a refusal needs nothing undone.
    ZELKO_FAIL_IF(!valid, false, "Shader property sheet: the flat copy is shorter than its properties and values, or its ranges decrease");
    // The arrays hold pointers to mutable elements, so the const has to go even though nothing is
    // written here.
    unsigned char* bytes = const_cast<unsigned char*>(from);
    memcpy(m_RangeBegin, ranges, sizeof(ranges));
    m_Names.assign_external(reinterpret_cast<FastPropertyName*>(bytes + kFlatRangeBytes),
                            reinterpret_cast<FastPropertyName*>(bytes + kFlatRangeBytes) + count);
    m_Descriptors.assign_external(reinterpret_cast<uint32_t*>(bytes + kFlatRangeBytes + 4 * count),
                                  reinterpret_cast<uint32_t*>(bytes + kFlatRangeBytes + 4 * count) + count);
    unsigned char* values = bytes + kFlatRangeBytes + 8 * count;
    m_ValueBuffer.assign_external(values, values + valueBytes);
    memcpy(&m_ValueHash, values + valueBytes, sizeof(m_ValueHash));
    memcpy(&m_LayoutHash, values + valueBytes + sizeof(m_ValueHash), sizeof(m_LayoutHash));
    // The names arrived without an addition, which is what stamps a layout.
    NewLayout();
    m_ValueStamp = NewValueStamp();
    return true;
}

// Takes stored bytes without conversion, so the marks must travel with them for GetVector to read
// the value correctly. Marks the target already has are kept. The source index is a property
// index, not a position among the vectors.
int ShaderPropertySheet::CopyVectorFrom(const ShaderPropertySheet& source, int sourceIndex)
{
    const int index = GetOrAddProperty(source.GetName(sourceIndex), kShaderPropVector, 1, 0);
    if (index < 0)
        return -1;
    memcpy(WritableValues() + GetValueOffset(index), source.GetValuePtr(sourceIndex), sizeof(Vector4f));
    m_Descriptors[index] |= source.GetDescriptor(sourceIndex) & (kGammaMark | kCompanionMark);
    return index;
}

// ---- Texture bindings ----

namespace
{
// Scale sits in x and y, offset in z and w.
const Vector4f kNoScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
const Vector4f kNoTexelSize(1.0f, 1.0f, 1.0f, 1.0f);
constexpr float kScaleOffsetSnap = 0.000001f;
}

const Tessik::TextureBinding* ShaderPropertySheet::FindTextureBinding(FastPropertyName name) const
{
    const int offset = FindTextureValueOffset(name);
    return offset >= 0 ? &GetTextureBindingAt(offset) : nullptr;
}

// The index counts from the first vector, so it stays right when added floats move the whole
// vector range.
const Vector4f* ShaderPropertySheet::GetTextureCompanion(int32_t companionIndex) const
{
    const int index = GetVectorsBegin() + companionIndex;
    if (companionIndex < 0 || index >= GetVectorsEnd())
        return nullptr;
    return reinterpret_cast<const Vector4f*>(GetValuePtr(index));
}

// Answers a value offset, not a property index: textures come after vectors, so each companion
// added moves the texture's index up, while its offset stays.
int ShaderPropertySheet::GetOrAddTexture(const TexturePropertyName& name)
{
    const int offset = FindTextureValueOffset(name.name);
    return offset >= 0 ? offset : AddTexture(name, nullptr);
}

// Does not look for the name, so the caller must know it is missing. In an empty sheet the texture
// starts at index 0 and ends at index 3 behind its three companions, with its value still at
// offset 0; that is why the index is not used again once they are added.
int ShaderPropertySheet::AddTexture(const TexturePropertyName& name, const ShaderTextureDeclaration* declaration)
{
    const int index = AddNewProperty(name.name, kShaderPropTexture, 1);
    if (index < 0)
        return -1;
    const int offset = GetValueOffset(index);
    Tessik::TextureBinding binding = Tessik::TextureBinding::MakeEmpty();
    if (declaration != nullptr)
    {
        binding.requiredDimension = declaration->requiredDimension;
        binding.extraValue = declaration->extraValue;
        binding.defaultTextureName = declaration->defaultTextureName.index;
    }
    // The whole binding has to be in place before the companion calls, which read their indices
    // from these bytes.
    memcpy(WritableValues() + offset, &binding, sizeof(binding));
    SetTextureST(offset, name, kNoScaleOffset);
    SetTextureTexelSize(offset, name, kNoTexelSize);
    SetTextureHDRDecode(offset, name, TextureDecodeVector(0, 0));
    return offset;
}

int ShaderPropertySheet::GetOrAddTextureCompanion(FastPropertyName textureName, FastPropertyName companionName, const char* suffix)
{
    FastPropertyName companion = companionName;
    // Index -1 means the record carries no ready name, so one is built from the texture's:
    // _MainTex with the suffix _ST gives _MainTex_ST.
    if (companion.index == -1)
        FastPropertyName::InitByName(companion, Format("%s%s", FastPropertyName::GetName(textureName.index), suffix).c_str());
    // A vector that already exists under that name is taken over as the companion, and the
    // caller's store then replaces its value.
    const int index = GetOrAddProperty(companion, kShaderPropVector, 1, 0);
    if (index < 0)
        return -1;
    SetCompanionMark(index);
    return index - GetVectorsBegin();
}

// Uses the index kept in the binding and goes by name only when that is negative, then remembers
// the result, so later stores skip the search. If the sheet is full nothing is stored and the
// index stays negative.
void ShaderPropertySheet::StoreTextureCompanion(int valueOffset, const TexturePropertyName& name, TextureCompanion which, const Vector4f& value)
{
    // The three tables are indexed by TextureCompanion and must keep its order.
    static const char* const kSuffixes[] = {"_ST", "_TexelSize", "_HDR"};
    const FastPropertyName companionNames[] = {name.scaleOffsetName, name.texelSizeName, name.hdrDecodeName};
    int32_t Tessik::TextureBinding::*const kIndices[] = {&Tessik::TextureBinding::scaleOffsetIndex, &Tessik::TextureBinding::texelSizeIndex,
                                                 &Tessik::TextureBinding::hdrDecodeIndex};
    int32_t companion = BindingAt(valueOffset).*kIndices[which];
    if (companion < 0)
    {
        // Adding the vector may move the value bytes: the binding is found again by its offset.
        companion = GetOrAddTextureCompanion(name.name, companionNames[which], kSuffixes[which]);
        if (companion < 0)
            return;
        BindingAt(valueOffset).*kIndices[which] = companion;
    }
    const int index = GetVectorsBegin() + companion;
    // An index can also come from SetTextureRecord, which takes it unchecked; it has to name a
    // vector of this sheet.
    Assert(index < GetVectorsEnd());
    memcpy(WritableValues() + GetValueOffset(index), &value.x, sizeof(Vector4f));
}

void ShaderPropertySheet::SetTextureST(int valueOffset, const TexturePropertyName& name, const Vector4f& value)
{
    StoreTextureCompanion(valueOffset, name, kCompanionST, value);
}

void ShaderPropertySheet::SetTextureTexelSize(int valueOffset, const TexturePropertyName& name, const Vector4f& value)
{
    StoreTextureCompanion(valueOffset, name, kCompanionTexelSize, value);
}

void ShaderPropertySheet::SetTextureHDRDecode(int valueOffset, const TexturePropertyName& name, const Vector4f& value)
{
    StoreTextureCompanion(valueOffset, name, kCompanionHDR, value);
}

// The scale and offset vector is left alone, so it still applies when a texture is bound again.
void ShaderPropertySheet::BindNothingAt(int valueOffset, const TexturePropertyName& name)
{
    BindingAt(valueOffset).Assign(0, kTexBindNone, 0, 0, name.name);
    SetTextureTexelSize(valueOffset, name, kNoTexelSize);
    SetTextureHDRDecode(valueOffset, name, TextureDecodeVector(0, 0));
}

void ShaderPropertySheet::SetTextureScaleOffset(const TexturePropertyName& name, const Vector2f& scale, const Vector2f& offset)
{
    const int valueOffset = GetOrAddTexture(name);
    if (valueOffset >= 0)
        SetTextureScaleOffsetAt(valueOffset, name, scale.x, scale.y, offset.x, offset.y);
}

void ShaderPropertySheet::SetTextureScaleOffsetComponent(const TexturePropertyName& name, int component, float value)
{
    ZELKO_FAIL_IF_VOID(component < 0 || component > 3, "Texture property (%s) has no scale and offset component %d: components are 0 to 3",
                       FastPropertyName::GetName(name.name.index), component);
    const int valueOffset = GetOrAddTexture(name);
    if (valueOffset < 0)
        return;
    // The result is null when the binding has no usable companion, as after the sheet was too full
    // to add one.
    const Vector4f* current = GetTextureCompanion(GetTextureBindingAt(valueOffset).scaleOffsetIndex);
    Vector4f st = current != nullptr ? *current : kNoScaleOffset;
    st[component] = value;
    SetTextureScaleOffsetAt(valueOffset, name, st.x, st.y, st.z, st.w);
}

void ShaderPropertySheet::SetTextureScaleOffsetAt(int valueOffset, const TexturePropertyName& name, float scaleX, float scaleY, float offsetX,
                                                  float offsetY)
{
    // Both parts must be near their neutral value: (1.0000005, 1) becomes (1, 1), but (1.0000005,
    // 2) is stored unchanged. Scale and offset are judged separately.
    if (fabsf(scaleX - 1.0f) <= kScaleOffsetSnap && fabsf(scaleY - 1.0f) <= kScaleOffsetSnap)
        scaleX = scaleY = 1.0f;
    if (fabsf(offsetX) <= kScaleOffsetSnap && fabsf(offsetY) <= kScaleOffsetSnap)
        offsetX = offsetY = 0.0f;
    SetTextureST(valueOffset, name, Vector4f(scaleX, scaleY, offsetX, offsetY));
}

void ShaderPropertySheet::SetTextureIDWithSize(const TexturePropertyName& name, uint32_t textureID, int width, int height, float texelWidth,
                                               float texelHeight)
{
    const int valueOffset = GetOrAddTexture(name);
    if (valueOffset < 0)
        return;
    if (textureID != 0)
    {
        BindingAt(valueOffset).Assign(textureID, kTexBind2D, 0, 0, name.name);
        SetTextureTexelSize(valueOffset, name, Vector4f(texelWidth, texelHeight, float(width), float(height)));
    }
    else
    {
        BindingAt(valueOffset).Assign(0, kTexBindNone, 0, 0, name.name);
        SetTextureTexelSize(valueOffset, name, kNoTexelSize);
    }
    // Runs for both branches, so decode values left from an earlier texture do not carry over to
    // this one.
    SetTextureHDRDecode(valueOffset, name, TextureDecodeVector(0, 0));
}

void ShaderPropertySheet::SetTextureFromDescription(const TexturePropertyName& name, const TextureBindingDescription* description)
{
    const int valueOffset = GetOrAddTexture(name);
    if (valueOffset < 0)
        return;
    // A description with ID 0 counts as none, and its dimension, texel size and decode values are
    // ignored.
    if (description == nullptr || description->textureID == 0)
    {
        BindNothingAt(valueOffset, name);
        return;
    }
    BindingAt(valueOffset).Assign(description->textureID, description->dimension, description->extraValue, description->multisampled, name.name);
    SetTextureTexelSize(valueOffset, name, description->texelSize);
    SetTextureHDRDecode(valueOffset, name, description->hdrDecode);
}

void ShaderPropertySheet::SetTextureWithID(FastPropertyName name, uint32_t textureID, int dimension, uint32_t extraValue)
{
    int valueOffset = FindTextureValueOffset(name);
    if (valueOffset < 0)
    {
        const int index = AddNewProperty(name, kShaderPropTexture, 1);
        if (index < 0)
            return;
        valueOffset = GetValueOffset(index);
        const Tessik::TextureBinding empty = Tessik::TextureBinding::MakeEmpty();
        // The added bytes are uninitialised, so a complete empty binding goes in before Assign is
        // called on it.
        memcpy(WritableValues() + valueOffset, &empty, sizeof(empty));
    }
    BindingAt(valueOffset).Assign(textureID, dimension, extraValue, 0, name);
}

// Overwrites the companion indices that GetOrAddTexture has just set up. The ones in the given
// binding must fit this sheet's vectors, because later companion stores follow them.
void ShaderPropertySheet::SetTextureRecord(FastPropertyName name, const Tessik::TextureBinding& binding)
{
    const int valueOffset = GetOrAddTexture(TexturePropertyName(name));
    if (valueOffset >= 0)
        memcpy(WritableValues() + valueOffset, &binding, sizeof(binding));
}

void ShaderPropertySheet::CopyTextureFrom(const ShaderPropertySheet& source, const TexturePropertyName& name)
{
    const Tessik::TextureBinding* from = source.FindTextureBinding(name.name);
    if (from == nullptr)
        return;
    const Tessik::TextureBinding copied = *from;
    const int valueOffset = GetOrAddTexture(TexturePropertyName(name.name));
    if (valueOffset < 0)
        return;
    // This reference is good only until the loop below, where CopyVectorFrom may add vectors and
    // move the value bytes.
    Tessik::TextureBinding& to = BindingAt(valueOffset);
    to = copied;
    // The copied indices count among the source's vectors and could name unrelated ones here. At
    // -1, GetTextureCompanion answers null until the next store finds the vector by name.
    to.scaleOffsetIndex = to.texelSizeIndex = to.hdrDecodeIndex = -1;
    for (int32_t companion : {copied.scaleOffsetIndex, copied.texelSizeIndex, copied.hdrDecodeIndex})
        if (companion >= 0 && source.GetVectorsBegin() + companion < source.GetVectorsEnd())
            CopyVectorFrom(source, source.GetVectorsBegin() + companion);
}

void ShaderPropertySheet::ClearTextureReferences(uint32_t textureID)
{
    // Unbound textures already hold 0, so there is nothing to change.
    if (textureID == 0)
        return;
    for (int i = GetRangeBegin(kShaderPropTexture); i < GetRangeEnd(kShaderPropTexture); ++i)
    {
        Tessik::TextureBinding& binding = BindingAt(GetValueOffset(i));
        if (binding.textureID == textureID)
        {
            // Taking ownership can move the value bytes away from the reference above, so the
            // binding is fetched again by its offset before the write. Only the ID is cleared; the
            // companions and the other fields keep their values.
            OwnBorrowedStorage();
            BindingAt(GetValueOffset(i)).textureID = 0;
        }
    }
}
