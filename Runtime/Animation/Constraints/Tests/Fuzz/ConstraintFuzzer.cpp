// The six constraint components' readers over any stored bytes. Input: a class byte (its value
// modulo 6 picks position, rotation, scale, parent, aim or look-at), then a mode byte (bit 0: the
// version-tolerant reader over the class's own type tree; bit 1, with bit 0: the other byte order)
// and the stored form. The evaluation record a read constraint fills never holds an axis mask above
// 7, and the constraint written reads back and writes the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Animation/Constraints/AimConstraint.h"
#include "Runtime/Animation/Constraints/LookAtConstraint.h"
#include "Runtime/Animation/Constraints/ParentConstraint.h"
#include "Runtime/Animation/Constraints/PositionConstraint.h"
#include "Runtime/Animation/Constraints/RotationConstraint.h"
#include "Runtime/Animation/Constraints/ScaleConstraint.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
Constraint* MakeConstraint(uint8_t selector)
{
    switch (selector % 6)
    {
    case 0: return CreateObject<PositionConstraint>();
    case 1: return CreateObject<RotationConstraint>();
    case 2: return CreateObject<ScaleConstraint>();
    case 3: return CreateObject<ParentConstraint>();
    case 4: return CreateObject<AimConstraint>();
    default: return CreateObject<LookAtConstraint>();
    }
}

bool IsMask(int32_t mask) { return mask >= 0 && mask <= 7; }
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Constraint* constraint = MakeConstraint(data[0]);
    if (!ReadFuzzInputObject(*constraint, data + 1, size - 1))
    {
        DeleteObject(constraint);
        return 0;
    }
    for (int32_t mode : {0, 2, 3})
    {
        constraint->SetEvaluationMode(mode);
        ConstraintJobRecord record;
        constraint->FillJobRecord(record);
        if (!IsMask(record.translationAxes) || !IsMask(record.rotationAxes) || !IsMask(record.scaleAxes))
            abort();
    }
    for (uint32_t s = 0; s < uint32_t(constraint->GetSources().size()) + 1; ++s)
    {
        Vector3f translation, rotation;
        constraint->GetSourceOffsets(s, translation, rotation);
    }
    std::vector<uint8_t> written = WriteFuzzObject(*constraint);
    Constraint* again = MakeConstraint(data[0]);
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    const std::vector<uint8_t> rewritten = WriteFuzzObject(*again);
    if (rewritten.size() != written.size() || std::memcmp(rewritten.data(), written.data(), written.size()) != 0)
        abort();
    DeleteObject(again);
    DeleteObject(constraint);
    return 0;
}
