#pragma once
// A rotation curve in packed form: key times in hundredths of a second as differences, rotations
// in 32 bits each and slopes at 6 bits. Compressing drops the key weights and moves a curve that
// starts before 0 to start at 0; decompressing gives every key weights of 1/3. Plain data.
#include "Runtime/Animation/QuaternionCurve.h"
#include "Runtime/Graphics/Mesh/PackedBitVector.h"

struct CompressedAnimationCurve
{
    core::string m_Path;
    PackedBitVectorInt m_Times;
    PackedBitVectorQuat m_Values;
    PackedBitVectorFloat m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    void CompressQuaternionCurve(const QuaternionCurve& source);
    // False, with the curve unchanged, when the packed vectors do not hold one value and one set
    // of slopes per key time.
    bool DecompressQuaternionCurve(QuaternionCurve& destination) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Align();
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};
