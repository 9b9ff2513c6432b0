/*
 * Lets float animation curves read and drive the blend-shape weights of a skinned mesh renderer.
 * GenerateBinding reduces a curve attribute to a name hash, BindValue resolves that hash to a
 * channel index on the target's current mesh, and the get and set calls then use the index
 * directly. Two more methods translate between curve attributes and serialized property paths. One
 * instance serves every target, held in a file-level pointer between the install and cleanup
 * calls.
 */
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include <cstring>
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
const char kBlendshapeCurvePrefix[] = "blendShape.";
const char kBlendshapeStoredPrefix[] = "m_BlendShapeWeights.Array.data[";

BlendshapePropertyBinding* s_BlendshapeBinding = nullptr;
}

float BlendshapePropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    // The cast is unchecked: it relies on the curve having been bound through BindValue, which
    // turns away other target types.
    return static_cast<SkinnedMeshRenderer*>(bound.targetObject)->GetBlendShapeWeight(bound.index);
}

void BlendshapePropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    static_cast<SkinnedMeshRenderer*>(bound.targetObject)->SetBlendShapeWeight(bound.index, value);
}

bool BlendshapePropertyBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outBinding) const
{
    // sizeof also counts the terminating zero, hence the minus 1. The prefix is 11 characters
    // long, so "blendShape.Smile" is hashed as "Smile" alone.
    const size_t prefixLength = sizeof(kBlendshapeCurvePrefix) - 1;
    if (isPPtrCurve || strncmp(attribute.c_str(), kBlendshapeCurvePrefix, prefixLength) != 0)
        return false;
    outBinding.attribute = ComputeCRC32(attribute.c_str() + prefixLength, attribute.size() - prefixLength);
    return true;
}

const RTTI* BlendshapePropertyBinding::BindValue(Object& target, const GenericBinding& binding, int32_t& outIndex) const
{
    if (!target.Is<SkinnedMeshRenderer>())
        return nullptr;
    const Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetCachedMesh();
    if (mesh == nullptr)
        return nullptr;
    const int channel = mesh->GetBlendShapeData().GetChannelIndex(binding.attribute);
    if (channel < 0)
        return nullptr;
    outIndex = channel;
    return &GetSimpleTypeRecord(kSimpleTypeFloat);
}

core::string BlendshapePropertyBinding::SerializedPropertyPathToCurveAttribute(Object& target, const core::string& path) const
{
    const size_t prefixLength = sizeof(kBlendshapeStoredPrefix) - 1;
    if (strncmp(path.c_str(), kBlendshapeStoredPrefix, prefixLength) != 0 || !target.Is<SkinnedMeshRenderer>())
        return core::string();
    const int32_t index = StringToInt(path.c_str() + prefixLength, path.size() - prefixLength);
    const Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetCachedMesh();
    // A path to a channel the mesh does not have gives the same empty string as an unrelated path.
    if (mesh == nullptr || index < 0 || size_t(index) >= mesh->GetBlendShapeData().channels.size())
        return core::string();
    return core::string(kBlendshapeCurvePrefix) + mesh->GetBlendShapeData().GetChannelName(index);
}

core::string BlendshapePropertyBinding::CurveAttributeToSerializedPath(const BoundCurve& bound) const
{
    return core::string(kBlendshapeStoredPrefix) + IntToString(bound.index) + "]";
}

void InstallBlendshapePropertyBinding()
{
    IAnimation* animation = GetIAnimation();
    // Without an animation module nothing is created, so a later call can still install. Once the
    // instance exists, further calls do nothing and it is not registered twice.
    if (animation == nullptr || s_BlendshapeBinding != nullptr)
        return;
    s_BlendshapeBinding = ZELKO_NEW(BlendshapePropertyBinding, kMemAnimation)();
    animation->RegisterAnimationBinding(*SkinnedMeshRenderer::GetTypeStatic(), kBlendshapeBindingKind, s_BlendshapeBinding);
}

void CleanupBlendshapePropertyBinding()
{
    if (s_BlendshapeBinding != nullptr)
        ZELKO_DELETE(s_BlendshapeBinding, kMemAnimation);
    s_BlendshapeBinding = nullptr;
}
