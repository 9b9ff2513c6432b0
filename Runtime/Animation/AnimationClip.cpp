#include "Runtime/Animation/AnimationClip.h"
#include <cmath>
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI Motion::s_TypeRecord;
RTTI AnimationClip::s_TypeRecord;

void AnimationClip::SetRange(float start, float stop)
{
    if (!std::isfinite(start))
        start = 0.0f;
    if (!std::isfinite(stop) || stop < start)
        stop = start;
    m_StartTime = start;
    m_StopTime = stop;
}

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Legacy, "m_Legacy", kMetaBit0);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_StartTime, "m_StartTime");
    transfer.Transfer(m_StopTime, "m_StopTime");
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer> || std::is_same_v<TransferFunction, SafeReadTransfer>)
        SetRange(m_StartTime, m_StopTime);
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(AnimationClip)

void Motion::RegisterClass()
{
    RegisterObjectClassOf<Motion>("Motion", "", "Animation", 207, kClassFlagAbstract);
}

void AnimationClip::RegisterClass()
{
    RegisterObjectClassOf<AnimationClip>("AnimationClip", "", "Animation", 74, kClassFlagNone);
}
