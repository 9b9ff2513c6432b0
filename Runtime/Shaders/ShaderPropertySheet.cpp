#include "Runtime/Shaders/ShaderPropertySheet.h"
#include <atomic>
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/HashFunctions.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
const size_t kElementSize[kShaderPropTypeCount] = {4, 16, 64, sizeof(ShaderTextureValue), 4};
constexpr uint32_t kLayoutHashSeed = 0x8f37154bu;
// Range table and the two hashes around the arrays of a flat copy.
constexpr size_t kFlatRangeBytes = (kShaderPropTypeCount + 1) * sizeof(int32_t);
constexpr size_t kFlatFixedBytes = kFlatRangeBytes + 2 * sizeof(uint32_t);

uint64_t NewLayoutStamp()
{
    static std::atomic<uint64_t> s_LastStamp{0};
    return s_LastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}
}

size_t ShaderPropertySheet::GetElementSize(int type)
{
    return type >= 0 && type < kShaderPropTypeCount ? kElementSize[type] : 0;
}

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

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : ThreadSharedObject<ShaderPropertySheet>(label), m_Names(label), m_Descriptors(label), m_ValueBuffer(label), m_RangeBegin(),
      m_ValueHash(0), m_LayoutHash(0), m_LayoutStamp(NewLayoutStamp()), m_TextureObjects(label)
{
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& source)
    : ThreadSharedObject<ShaderPropertySheet>(label), m_Names(source.m_Names, label), m_Descriptors(source.m_Descriptors, label),
      m_ValueBuffer(source.m_ValueBuffer, label), m_RangeBegin(), m_ValueHash(source.m_ValueHash), m_LayoutHash(source.m_LayoutHash),
      m_LayoutStamp(source.m_LayoutStamp), m_TextureObjects(source.m_TextureObjects, label),
      m_DeclaredTexturesOnly(source.m_DeclaredTexturesOnly)
{
    memcpy(m_RangeBegin, source.m_RangeBegin, sizeof(m_RangeBegin));
}

ShaderPropertySheet::~ShaderPropertySheet()
{
    // The arrays free only storage they own; borrowed flat-copy bytes stay with their owner.
}

namespace
{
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

void ShaderPropertySheet::OwnBorrowedStorage()
{
    // A sheet over flat-copy bytes copies them before it grows, so the caller's bytes never change.
    TakeOwnership(m_Names);
    TakeOwnership(m_Descriptors);
    TakeOwnership(m_ValueBuffer);
}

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

void ShaderPropertySheet::NewLayout()
{
    m_LayoutStamp = NewLayoutStamp();
}

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& source)
{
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
    m_TextureObjects.assign(source.m_TextureObjects.begin(), source.m_TextureObjects.end());
    m_DeclaredTexturesOnly = source.m_DeclaredTexturesOnly;
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    DropBorrowedStorage();
    memset(m_RangeBegin, 0, sizeof(m_RangeBegin));
    m_ValueHash = 0;
    m_LayoutHash = 0;
    if (keepMemory)
    {
        m_Names.resize_uninitialized(0);
        m_Descriptors.resize_uninitialized(0);
        m_ValueBuffer.resize_uninitialized(0);
        m_TextureObjects.resize_uninitialized(0);
    }
    else
    {
        m_Names.clear_dealloc();
        m_Descriptors.clear_dealloc();
        m_ValueBuffer.clear_dealloc();
        m_TextureObjects.clear_dealloc();
    }
    NewLayout();
}

void ShaderPropertySheet::Reserve(int propertyCount)
{
    OwnBorrowedStorage();
    m_Names.reserve(size_t(propertyCount));
    m_Descriptors.reserve(size_t(propertyCount));
}

void ShaderPropertySheet::ReserveValueBytes(size_t bytes)
{
    OwnBorrowedStorage();
    m_ValueBuffer.reserve(bytes);
}

ShaderPropertySheet& ShaderPropertySheet::MakePrivate(ShaderPropertySheet*& sheet, MemLabelId label)
{
    if (sheet == nullptr)
        sheet = ZELKO_NEW_ALIGNED(ShaderPropertySheet, label, 16)(label);
    else if (sheet->GetRefCount() != 1)
    {
        ShaderPropertySheet* copy = ZELKO_NEW_ALIGNED(ShaderPropertySheet, label, 16)(label, *sheet);
        sheet->Release();
        sheet = copy;
    }
    return *sheet;
}

int ShaderPropertySheet::FindPropertyInRange(FastPropertyName name, ShaderPropertyType type) const
{
    for (int i = m_RangeBegin[type]; i < m_RangeBegin[type + 1]; ++i)
        if (m_Names[i] == name)
            return i;
    return -1;
}

int ShaderPropertySheet::FindValueOffset(FastPropertyName name, ShaderPropertyType type) const
{
    const int index = FindPropertyInRange(name, type);
    return index >= 0 ? GetValueOffset(index) : -1;
}

bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    for (const FastPropertyName& n : m_Names)
        if (n == name)
            return true;
    return false;
}

bool ShaderPropertySheet::ExceedsValueLimit(size_t end)
{
    if (end <= kMaxValueBytes)
        return false;
    ErrorString("Shader property sheet is full: the value does not fit its 1 MiB buffer");
    return true;
}

int ShaderPropertySheet::AddNewProperty(FastPropertyName name, ShaderPropertyType type, int count)
{
    if (int(type) < 0 || type >= kShaderPropTypeCount)
    {
        ErrorString(Format("Shader property (%s) has no property type %d", FastPropertyName::GetName(name.index), int(type)).c_str());
        return -1;
    }
    if (count < 1 || count > kMaxArraySize)
    {
        ErrorString(Format("Shader property (%s) cannot hold %d elements: arrays hold 1 to %d", FastPropertyName::GetName(name.index), count,
                           kMaxArraySize).c_str());
        return -1;
    }
    const size_t offset = m_ValueBuffer.size();
    const size_t bytes = kElementSize[type] * size_t(count);
    if (ExceedsValueLimit(offset + bytes))
        return -1;
    OwnBorrowedStorage();
    const int index = m_RangeBegin[type + 1];
    for (int t = type + 1; t <= kShaderPropTypeCount; ++t)
        ++m_RangeBegin[t];
    const uint32_t descriptor = uint32_t(offset) | (uint32_t(count) << kArraySizeShift);
    m_Names.insert(m_Names.begin() + index, name);
    m_Descriptors.insert(m_Descriptors.begin() + index, descriptor);
    if (m_ValueBuffer.capacity() < offset + bytes)
        m_ValueBuffer.reserve(offset + bytes);
    m_ValueBuffer.resize_uninitialized(offset + bytes);
    NewLayout();
    return index;
}

int ShaderPropertySheet::GetOrAddProperty(FastPropertyName name, ShaderPropertyType type, int count, int flags)
{
    if ((flags & kFlagForceAdd) == 0 && int(type) >= 0 && type < kShaderPropTypeCount)
    {
        const int index = FindPropertyInRange(name, type);
        if (index >= 0)
            return index;
    }
    return AddNewProperty(name, type, count);
}

void ShaderPropertySheet::StoreConverted(float* to, const float* from, int count, bool marked)
{
    if (marked && IsLinearColorSpace())
        for (int i = 0; i < count; ++i)
            to[i] = GammaToLinear(from[i]);
    else
        memcpy(to, from, size_t(count) * sizeof(float));
}

int ShaderPropertySheet::SetFloat(FastPropertyName name, int flags, float value)
{
    const int index = GetOrAddProperty(name, kShaderPropFloat, 1, flags);
    if (index < 0)
        return -1;
    if (flags & kFlagGammaSpace)
        m_Descriptors[index] |= kGammaMark;
    StoreConverted(reinterpret_cast<float*>(m_ValueBuffer.data() + GetValueOffset(index)), &value, 1, IsGammaMarked(index));
    return index;
}

int ShaderPropertySheet::SetVector(FastPropertyName name, const Vector4f& value, int flags)
{
    const int index = GetOrAddProperty(name, kShaderPropVector, 1, flags);
    if (index < 0)
        return -1;
    if (flags & kFlagGammaSpace)
        m_Descriptors[index] |= kGammaMark;
    float* to = reinterpret_cast<float*>(m_ValueBuffer.data() + GetValueOffset(index));
    StoreConverted(to, &value.x, 3, IsGammaMarked(index));
    to[3] = value.w;
    return index;
}

int ShaderPropertySheet::SetVectorComponent(FastPropertyName name, int component, const Vector4f& defaultValue, int flags, float value)
{
    if (component < 0 || component > 3)
    {
        ErrorString(Format("Shader property (%s) has no vector component %d: components are 0 to 3", FastPropertyName::GetName(name.index),
                           component).c_str());
        return -1;
    }
    const bool colour = component < 3 && IsLinearColorSpace();
    const int existing = (flags & kFlagForceAdd) == 0 ? FindPropertyInRange(name, kShaderPropVector) : -1;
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
    start[component] = colour && IsGammaMarked(index) ? GammaToLinear(value) : value;
    memcpy(m_ValueBuffer.data() + GetValueOffset(index), &start.x, sizeof(Vector4f));
    return index;
}

int ShaderPropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value, int flags)
{
    const int index = GetOrAddProperty(name, kShaderPropMatrix, 1, flags);
    if (index >= 0)
        memcpy(m_ValueBuffer.data() + GetValueOffset(index), value.GetPtr(), kElementSize[kShaderPropMatrix]);
    return index;
}

int ShaderPropertySheet::SetBuffer(FastPropertyName name, uint32_t handle, int flags)
{
    const int index = GetOrAddProperty(name, kShaderPropBuffer, 1, flags);
    if (index >= 0)
        memcpy(m_ValueBuffer.data() + GetValueOffset(index), &handle, sizeof(handle));
    return index;
}

void ShaderPropertySheet::SetTextureWithID(FastPropertyName name, uint32_t textureID, int dimension, bool multisampled)
{
    const ShaderTextureValue value{textureID, dimension, multisampled ? 1u : 0u};
    const int index = GetOrAddProperty(name, kShaderPropTexture, 1, 0);
    if (index >= 0)
        memcpy(m_ValueBuffer.data() + GetValueOffset(index), &value, sizeof(value));
}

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
    const int index = GetOrAddProperty(name, type, count, 0);
    if (index < 0)
        return -1;
    const int stored = GetArraySize(index);
    if (stored < count)
    {
        WarningString(Format("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                             FastPropertyName::GetName(name.index), count, stored).c_str());
        count = stored;
    }
    unsigned char* to = m_ValueBuffer.data() + GetValueOffset(index);
    const size_t bytes = kElementSize[type] * size_t(count);
    if (source != nullptr)
        memcpy(to, source, bytes);
    else
        memset(to, 0, bytes);
    return index;
}

int ShaderPropertySheet::SetFloatHinted(FastPropertyName name, float value, int hint)
{
    if (hint >= m_RangeBegin[kShaderPropFloat] && hint < m_RangeBegin[kShaderPropFloat + 1] && m_Names[hint] == name)
    {
        StoreConverted(reinterpret_cast<float*>(m_ValueBuffer.data() + GetValueOffset(hint)), &value, 1, IsGammaMarked(hint));
        return hint;
    }
    return SetFloat(name, 0, value);
}

int ShaderPropertySheet::SetVectorHinted(FastPropertyName name, const Vector4f& value, int hint)
{
    if (hint >= m_RangeBegin[kShaderPropVector] && hint < m_RangeBegin[kShaderPropVector + 1] && m_Names[hint] == name)
    {
        float* to = reinterpret_cast<float*>(m_ValueBuffer.data() + GetValueOffset(hint));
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

size_t ShaderPropertySheet::GetSerializedSize() const
{
    return m_ValueBuffer.size() + 4 * (m_Names.size() + m_Descriptors.size()) + kFlatFixedBytes;
}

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
    memcpy(to, &m_ValueHash, sizeof(m_ValueHash));
    memcpy(to + sizeof(m_ValueHash), &m_LayoutHash, sizeof(m_LayoutHash));
}

bool ShaderPropertySheet::InitFromSerialized(const void* buffer, size_t size)
{
    Clear(false);
    const unsigned char* from = static_cast<const unsigned char*>(buffer);
    int32_t ranges[kShaderPropTypeCount + 1] = {};
    bool valid = from != nullptr && size >= kFlatFixedBytes && (reinterpret_cast<uintptr_t>(from) & 3) == 0;
    if (valid)
    {
        memcpy(ranges, from, sizeof(ranges));
        valid = ranges[0] == 0;
        for (int t = 0; t < kShaderPropTypeCount && valid; ++t)
            valid = ranges[t] <= ranges[t + 1];
    }
    const uint64_t count = valid ? uint64_t(ranges[kShaderPropTypeCount]) : 0;
    valid = valid && kFlatFixedBytes + 8 * count <= size;
    const size_t valueBytes = valid ? size_t(size - kFlatFixedBytes - 8 * count) : 0;
    // Every value must lie inside the value bytes, so that no read runs past the buffer.
    for (int t = 0; t < kShaderPropTypeCount && valid; ++t)
        for (int i = ranges[t]; i < ranges[t + 1] && valid; ++i)
        {
            uint32_t d = 0;
            memcpy(&d, from + kFlatRangeBytes + 4 * (count + uint64_t(i)), sizeof(d));
            valid = (d & kValueOffsetMask) + kElementSize[t] * ((d >> kArraySizeShift) & kArraySizeMask) <= valueBytes;
        }
    if (!valid)
    {
        ErrorString("Shader property sheet: the flat copy is shorter than its properties and values, or its ranges decrease");
        return false;
    }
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
    return true;
}

int ShaderPropertySheet::CopyVectorFrom(const ShaderPropertySheet& source, int sourceIndex)
{
    const int index = GetOrAddProperty(source.GetName(sourceIndex), kShaderPropVector, 1, 0);
    if (index < 0)
        return -1;
    memcpy(m_ValueBuffer.data() + GetValueOffset(index), source.GetValuePtr(sourceIndex), sizeof(Vector4f));
    m_Descriptors[index] |= source.GetDescriptor(sourceIndex) & (kGammaMark | kCompanionMark);
    return index;
}

int ShaderPropertySheet::FindTextureObject(FastPropertyName name) const
{
    for (size_t i = 0; i < m_TextureObjects.size(); ++i)
        if (m_TextureObjects[i].name == name)
            return int(i);
    return -1;
}

void ShaderPropertySheet::AddTextureSlot(FastPropertyName name)
{
    m_DeclaredTexturesOnly = true;
    const int index = FindTextureObject(name);
    if (index >= 0)
        m_TextureObjects[size_t(index)].hasSlot = true;
    else
        m_TextureObjects.push_back(TextureObject{name, 0, true});
}

void ShaderPropertySheet::SetTexture(FastPropertyName name, Texture* texture)
{
    SetTextureInstanceID(name, texture != nullptr ? texture->GetInstanceID() : 0);
}

void ShaderPropertySheet::SetTextureInstanceID(FastPropertyName name, int32_t id)
{
    const int index = FindTextureObject(name);
    if (index >= 0)
        m_TextureObjects[size_t(index)].instanceID = id;
    else
        m_TextureObjects.push_back(TextureObject{name, id, !m_DeclaredTexturesOnly});
}

int ShaderPropertySheet::FindTextureValueOffset(FastPropertyName name) const
{
    const int index = FindTextureObject(name);
    return index >= 0 && m_TextureObjects[size_t(index)].hasSlot ? index : -1;
}

bool ShaderPropertySheet::HasTexture(FastPropertyName name) const
{
    return FindTextureObject(name) >= 0;
}

int32_t ShaderPropertySheet::GetTextureInstanceID(FastPropertyName name) const
{
    const int index = FindTextureObject(name);
    return index >= 0 ? m_TextureObjects[size_t(index)].instanceID : 0;
}

void ShaderPropertySheet::SetTextureScaleAndOffset(FastPropertyName scaleOffsetName, const Vector4f& scaleOffset)
{
    SetVector(scaleOffsetName, scaleOffset, 0);
}

Vector4f ShaderPropertySheet::TexelSizeOf(const Texture* texture)
{
    if (texture == nullptr || texture->GetWidth() <= 0 || texture->GetHeight() <= 0)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const float w = float(texture->GetWidth());
    const float h = float(texture->GetHeight());
    return Vector4f(1.0f / w, 1.0f / h, w, h);
}

void ShaderPropertySheet::SetTextureTexelSize(FastPropertyName texelSizeName, const Texture* texture)
{
    SetVector(texelSizeName, TexelSizeOf(texture), 0);
}
