/*
 * Every write goes through AddDynamicProperty, which returns a byte offset into the value buffer
 * whether the property sits in its typed range, is still pending or is new. Values are stored at
 * that offset at once, so Flush rearranges names and descriptors but leaves value bytes where they
 * are. Until Flush runs, m_RangeBegin covers only the merged properties, while the value buffer
 * already holds the bytes of the pending ones.
 */
#include "Runtime/Shaders/DynamicPropertySheet.h"
#include <cstring>
#include "Runtime/Logging/LogAssert.h"

DynamicPropertySheet::DynamicPropertySheet(MemLabelId label)
    : ShaderPropertySheet(label), m_Pending(label)
{
}

DynamicPropertySheet::~DynamicPropertySheet()
{
}

int DynamicPropertySheet::FindPending(FastPropertyName name, ShaderPropertyType type) const
{
    for (size_t i = 0; i < m_Pending.size(); ++i)
        if (m_Pending[i].name == name.index && m_Pending[i].type == int32_t(type))
            return int(i);
    return -1;
}

int DynamicPropertySheet::AddDynamicProperty(FastPropertyName name, ShaderPropertyType type, size_t elementBytes, int flags, int& propertyIndex)
{
    const uint32_t gamma = (flags & kFlagGammaSpace) ? kGammaMark : 0;
    propertyIndex = FindPropertyInRange(name, type);
    if (propertyIndex >= 0)
    {
        // The mark is only ever added here, so a later call without the flag leaves it set.
        m_Descriptors[propertyIndex] |= gamma;
        return GetValueOffset(propertyIndex);
    }
    const int pending = FindPending(name, type);
    // Reusing the pending entry keeps one name and type from being queued twice and ending up as
    // duplicates in the same range.
    if (pending >= 0)
    {
        m_Pending[size_t(pending)].descriptor |= gamma;
        return int(m_Pending[size_t(pending)].descriptor & kValueOffsetMask);
    }
    Assert(type <= kShaderPropMatrix);
    const size_t offset = m_ValueBuffer.size();
    // Tested before anything is changed, so a refused addition leaves the sheet as it was.
    if (ExceedsValueLimit(offset + elementBytes))
        return -1;
    OwnBorrowedStorage();
    m_Pending.push_back(PendingAddition{int32_t(type), name.index, gamma | uint32_t(offset) | (1u << kArraySizeShift)});
    m_ValueBuffer.resize_uninitialized(offset + elementBytes);
    return int(offset);
}

void DynamicPropertySheet::SetVector(FastPropertyName name, const Vector4f& value, int flags)
{
    int propertyIndex = -1;
    const int offset = AddDynamicProperty(name, kShaderPropVector, sizeof(Vector4f), flags, propertyIndex);
    if (offset < 0)
        return;
    // The mark kept in the descriptor decides the conversion, not this call's flags alone: a name
    // marked earlier is still converted when set without the flag.
    bool marked = (flags & kFlagGammaSpace) != 0;
    if (propertyIndex >= 0)
        marked = IsGammaMarked(propertyIndex);
    else
        marked = (m_Pending[size_t(FindPending(name, kShaderPropVector))].descriptor & kGammaMark) != 0;
    float* to = reinterpret_cast<float*>(WritableValues() + offset);
    StoreConverted(to, &value.x, 3, marked);
    to[3] = value.w;
}

void DynamicPropertySheet::Flush()
{
    if (m_Pending.empty())
        return;
    int added[kShaderPropTypeCount] = {};
    for (const PendingAddition& p : m_Pending)
    {
        Assert(p.type >= kShaderPropFloat && p.type <= kShaderPropMatrix);
        ++added[p.type];
    }
    OwnBorrowedStorage();
    const int oldCount = GetPropertyCount();
    const int newCount = oldCount + int(m_Pending.size());
    m_Names.resize_uninitialized(size_t(newCount), true);
    m_Descriptors.resize_uninitialized(size_t(newCount), true);

    int newBegin[kShaderPropTypeCount + 1];
    int insertAt[kShaderPropTypeCount];
    int shift = 0;
    for (int t = 0; t < kShaderPropTypeCount; ++t)
    {
        // With old begins 0, 2, 5 and additions of one and two for the first two types, the new
        // begins are 0, 3, 8 and the insert points 2 and 6.
        newBegin[t] = m_RangeBegin[t] + shift;
        insertAt[t] = newBegin[t] + (m_RangeBegin[t + 1] - m_RangeBegin[t]);
        shift += added[t];
    }
    newBegin[kShaderPropTypeCount] = newCount;
    // From the last type to the first and from each range's end backwards, so that nothing is
    // overwritten before it moved.
    for (int t = kShaderPropTypeCount - 1; t >= 0; --t)
    {
        const int move = newBegin[t] - m_RangeBegin[t];
        if (move == 0)
            continue;
        for (int i = m_RangeBegin[t + 1] - 1; i >= m_RangeBegin[t]; --i)
        {
            m_Names[size_t(i + move)] = m_Names[size_t(i)];
            m_Descriptors[size_t(i + move)] = m_Descriptors[size_t(i)];
        }
    }
    for (const PendingAddition& p : m_Pending)
    {
        const int at = insertAt[p.type]++;
        m_Names[size_t(at)] = FastPropertyName(p.name);
        m_Descriptors[size_t(at)] = p.descriptor;
    }
    // Copied only now, because the moves above still read the old begins.
    memcpy(m_RangeBegin, newBegin, sizeof(newBegin));
    m_Pending.resize_uninitialized(0);
    NewLayout();
}
