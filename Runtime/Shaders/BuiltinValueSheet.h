#pragma once
#include <cstdint>
#include "Runtime/Shaders/ShaderPropertySheet.h"

struct BuiltinShaderParamValues;

// A property sheet of copies of the device's built-in values, under their built-in names: the
// built-ins are named once (a run of vectors as one array property, or a matrix), then Refresh
// copies their current values out of a built-in block into the sheet's own value bytes. Its
// layout never changes after the last addition, so whoever reads the sheet again and again (the
// device's parameter plans) finds its indices once; a refresh costs a few copies. One owner, one
// thread.
class BuiltinValueSheet : public ShaderPropertySheet
{
public:
    explicit BuiltinValueSheet(MemLabelId label);

    // Built-in vectors first to first + count - 1 as one property named after the first (an array
    // when count is above 1); a run outside the built-in vectors is refused (logged).
    void AddVectors(int first, int count);
    // The built-in matrix of that index; an index outside them is refused (logged).
    void AddMatrix(int index);
    // The current values of every built-in added, from the block.
    void Refresh(const BuiltinShaderParamValues& builtins);

private:
    // Built-ins adjacent in the sheet and in the block join the copy before them.
    void AddCopy(int valueOffset, bool matrices, int first, int count);

    // count built-in vectors or matrices from first, to the value bytes at valueOffset.
    struct Copy
    {
        uint32_t valueOffset;
        uint32_t bytes;
        int first;
        int count;
        bool matrices;
    };
    dynamic_array<Copy> m_Copies;
};
