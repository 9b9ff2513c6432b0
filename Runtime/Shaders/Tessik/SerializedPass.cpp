#include "Runtime/Shaders/Tessik/SerializedPass.h"
#include <algorithm>
#include <cstdio>
#include "Runtime/Shaders/Tessik/SerializedShaderTransfer.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"

template<class TransferFunction>
void SerializedShaderFloatValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(val, "val");
    TransferPropertyName(transfer, name, "name");
}
INSTANTIATE_SHADER_FORM_TRANSFER(SerializedShaderFloatValue)

template<class TransferFunction>
void SerializedShaderVectorValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
    TransferPropertyName(transfer, name, "name");
}
INSTANTIATE_SHADER_FORM_TRANSFER(SerializedShaderVectorValue)

namespace
{
// The per-target fields, in stored order; version 1 states store them on the state itself.
template<class TransferFunction>
void TransferBlendFields(TransferFunction& transfer, SerializedShaderRTBlendState& blend)
{
    transfer.Transfer(blend.srcBlend, "srcBlend");
    transfer.Transfer(blend.destBlend, "destBlend");
    transfer.Transfer(blend.srcBlendAlpha, "srcBlendAlpha");
    transfer.Transfer(blend.destBlendAlpha, "destBlendAlpha");
    transfer.Transfer(blend.blendOp, "blendOp");
    transfer.Transfer(blend.blendOpAlpha, "blendOpAlpha");
    transfer.Transfer(blend.colMask, "colMask");
}

const char* const kRenderTargetFieldNames[SerializedShaderState::kRenderTargetCount] = {"rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3",
                                                                                         "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7"};
}

template<class TransferFunction>
void SerializedShaderRTBlendState::Transfer(TransferFunction& transfer)
{
    TransferBlendFields(transfer, *this);
}
INSTANTIATE_SHADER_FORM_TRANSFER(SerializedShaderRTBlendState)

template<class TransferFunction>
void SerializedStencilOp::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(pass, "pass");
    transfer.Transfer(fail, "fail");
    transfer.Transfer(zFail, "zFail");
    transfer.Transfer(comp, "comp");
}
INSTANTIATE_SHADER_FORM_TRANSFER(SerializedStencilOp)

template<class TransferFunction>
void SerializedShaderState::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    for (int target = 0; target < kRenderTargetCount; ++target)
        transfer.Transfer(rtBlend[target], kRenderTargetFieldNames[target]);
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    transfer.Align();
    if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
    {
        // Version 1 had one blend state, stored on the state itself.
        if (transfer.IsStoredVersion(1))
        {
            TransferBlendFields(transfer, rtBlend[0]);
            rtSeparateBlend = false;
        }
    }
    transfer.Transfer(zClip, "zClip");
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    TransferAs<int32_t>(transfer, fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    transfer.Transfer(lighting, "lighting");
    transfer.Align();
}
INSTANTIATE_SHADER_FORM_TRANSFER(SerializedShaderState)

namespace
{
const char* const kProgramSlotNames[kShaderStageCount] = {nullptr, "progVertex", "progFragment", "progGeometry", "progHull", "progDomain"};

// Calls visit(name, index) for every named item of a subprogram, in the one order both directions
// of the name table use.
template<class Visit>
void VisitNamedItems(SerializedSubProgram& sub, Visit&& visit)
{
    for (VectorParameter& p : sub.m_VectorParams)
        visit(p.m_Name, p.m_NameIndex);
    for (MatrixParameter& p : sub.m_MatrixParams)
        visit(p.m_Name, p.m_NameIndex);
    for (TextureParameter& p : sub.m_TextureParams)
        visit(p.m_Name, p.m_NameIndex);
    for (UAVParameter& p : sub.m_UAVParams)
        visit(p.m_Name, p.m_NameIndex);
    for (BufferBinding& p : sub.m_BufferParams)
        visit(p.m_Name, p.m_NameIndex);
    for (BufferBinding& p : sub.m_ConstantBufferBindings)
        visit(p.m_Name, p.m_NameIndex);
    for (ConstantBuffer& buffer : sub.m_ConstantBuffers)
    {
        visit(buffer.m_Name, buffer.m_NameIndex);
        for (VectorParameter& p : buffer.m_VectorParams)
            visit(p.m_Name, p.m_NameIndex);
        for (MatrixParameter& p : buffer.m_MatrixParams)
            visit(p.m_Name, p.m_NameIndex);
        for (StructParameter& s : buffer.m_StructParams)
        {
            visit(s.m_Name, s.m_NameIndex);
            for (VectorParameter& p : s.m_VectorMembers)
                visit(p.m_Name, p.m_NameIndex);
            for (MatrixParameter& p : s.m_MatrixMembers)
                visit(p.m_Name, p.m_NameIndex);
        }
    }
}

// One entry of the index-to-name table of a pass; keyword is the registry's index of the name,
// asked once per pass (kKeywordNotAsked until then, kKeywordIgnored over the limit).
struct IndexedName
{
    static constexpr int kKeywordNotAsked = -2;
    static constexpr int kKeywordIgnored = -1;
    int32_t index;
    const core::string* name;
    int keyword;
};
}

void SerializedPass::ResolveNameIndices()
{
    dynamic_array<IndexedName> byIndex(kMemTempAlloc);
    byIndex.reserve(m_NameIndices.size());
    for (const auto& entry : m_NameIndices)
        byIndex.push_back(IndexedName{entry.second, &entry.first, IndexedName::kKeywordNotAsked});
    // Stable: of equal indices the first name in name order comes first and is the one found.
    std::stable_sort(byIndex.begin(), byIndex.end(), [](const IndexedName& a, const IndexedName& b) { return a.index < b.index; });
    auto find = [&](int32_t index) -> IndexedName* {
        IndexedName* it = std::lower_bound(byIndex.begin(), byIndex.end(), index, [](const IndexedName& e, int32_t i) { return e.index < i; });
        return (it != byIndex.end() && it->index == index) ? it : nullptr;
    };
    for (int stage = kShaderStageVertex; stage < kShaderStageCount; ++stage)
    {
        if ((m_ProgramMask & (1u << stage)) == 0)
            continue;
        for (SerializedSubProgram& sub : m_Programs[stage].m_SubPrograms)
        {
            VisitNamedItems(sub, [&](core::string& name, int32_t& index) {
                if (index == -1)
                    return;
                if (const IndexedName* found = find(index))
                    name = *found->name;
            });
            sub.m_KeywordSet.Reset();
            for (uint16_t keywordIndex : sub.m_KeywordIndices)
            {
                IndexedName* found = find(keywordIndex);
                if (found == nullptr)
                    continue;
                if (found->keyword == IndexedName::kKeywordNotAsked)
                {
                    bool ignored = false;
                    const int keyword = GetShaderKeywordIndex(found->name->c_str(), &ignored);
                    found->keyword = ignored ? IndexedName::kKeywordIgnored : keyword;
                }
                if (found->keyword >= 0)
                    sub.m_KeywordSet.Enable(found->keyword);
            }
        }
    }
}

void SerializedPass::BuildNameIndices()
{
    m_NameIndices.clear();
    auto indexOf = [&](const core::string& name) -> int32_t {
        const int32_t next = int32_t(m_NameIndices.size());
        return m_NameIndices.emplace(name, next).first->second;
    };
    for (int stage = kShaderStageVertex; stage < kShaderStageCount; ++stage)
    {
        if ((m_ProgramMask & (1u << stage)) == 0)
            continue;
        for (SerializedSubProgram& sub : m_Programs[stage].m_SubPrograms)
        {
            VisitNamedItems(sub, [&](core::string& name, int32_t& index) { index = name.empty() ? -1 : indexOf(name); });
            sub.m_KeywordIndices.clear();
            for (int keyword = 0; keyword < ShaderKeywordSet::kMaxKeywords; ++keyword)
            {
                if (!sub.m_KeywordSet.IsEnabled(keyword))
                    continue;
                const char* name = GetShaderKeywordName(keyword);
                if (name != nullptr)
                    sub.m_KeywordIndices.push_back(uint16_t(indexOf(core::string(name))));
            }
        }
    }
}

template<class TransferFunction>
void SerializedPass::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kTransferKind == kTransferKindBinaryWrite)
        BuildNameIndices();
    transfer.Transfer(m_NameIndices, "m_NameIndices");
    TransferAs<int32_t>(transfer, m_Type, "m_Type");
    transfer.Transfer(m_State, "m_State");
    transfer.Transfer(m_ProgramMask, "m_ProgramMask");
    for (int stage = kShaderStageVertex; stage < kShaderStageCount; ++stage)
        transfer.Transfer(m_Programs[stage], kProgramSlotNames[stage]);
    transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
    transfer.Transfer(m_HasProceduralInstancingVariant, "m_HasProceduralInstancingVariant");
    transfer.Align();
    transfer.Transfer(m_UseName, "m_UseName");
    transfer.Align();
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(m_TextureName, "m_TextureName");
    transfer.Align();
    transfer.Transfer(m_Tags, "m_Tags");
    if constexpr (TransferFunction::kIsReading)
        ResolveNameIndices();
}
INSTANTIATE_SHADER_FORM_TRANSFER(SerializedPass)
