#pragma once
// A clip's rotation curve: the keyed rotation of the transform at `path`, with the curve's keys,
// wrap modes and evaluation caches. Plain data; changing it is single-threaded, as for the curve.
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/CoreString.h"

struct QuaternionCurve
{
    AnimationCurveQuat curve;
    core::string path;

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
        transfer.Align();
    }
};
