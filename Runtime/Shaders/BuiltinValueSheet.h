#pragma once
#include <cstdint>
#include "Runtime/Shaders/ShaderPropertySheet.h"

struct BuiltinShaderParamValues;

// A property sheet over the device's built-in values, under their built-in names: the built-ins
// are named once (a run of vectors as one array property, or a matrix), each at the place it has
// in a built-in block, and from the first Refresh on the sheet's value bytes are that block's own
// vectors and matrices, so a refresh copies nothing: it only gives the sheet a new value stamp.
// The owner refreshes after it changes the block and before the sheet is read again, and keeps
// the block alive while the sheet may be read. The sheet never writes the block (its value
// setters are hidden); adding a built-in after a refresh takes a copy of the bytes until the next
// refresh. Its layout never changes after the last addition, so whoever reads the sheet again and
// again (the device's parameter plans) finds its indices once. One owner, one thread.
class BuiltinValueSheet : public ShaderPropertySheet
{
public:
    explicit BuiltinValueSheet(MemLabelId label);

    // Built-in vectors first to first + count - 1 as one property named after the first (an array
    // when count is above 1); a run outside the built-in vectors is refused (logged).
    void AddVectors(int first, int count);
    // The built-in matrix of that index; an index outside them is refused (logged).
    void AddMatrix(int index);
    // The sheet reads the block's values as they are now, and as they will be until the next
    // refresh. Inline: the forward loop refreshes a light's sheet for every draw, and after the
    // first refresh from a block the sheet's bytes are that block's, which only needs a new stamp.
    void Refresh(const BuiltinShaderParamValues& builtins)
    {
        // Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
        if (&builtins == m_RefreshedFrom && m_ValueBuffer.data() == m_RefreshedBytes) [[likely]]
        {
            (void)WritableValues();
            return;
        }
        RefreshFromBlock(builtins);
    }

private:
    // Refresh when the sheet does not read this block's bytes yet (the first refresh, another
    // block, or storage of its own since).
    void RefreshFromBlock(const BuiltinShaderParamValues& builtins);
    // The property at its place in the block (a value offset counted from the block's first
    // vector); a name the sheet holds already stays as it is.
    void AddAtBlockOffset(FastPropertyName name, ShaderPropertyType type, int count, uint32_t offset);

    // Writing a value would write the device's block.
    using ShaderPropertySheet::SetFloat;
    using ShaderPropertySheet::SetVector;
    using ShaderPropertySheet::SetVectorComponent;
    using ShaderPropertySheet::SetMatrix;
    using ShaderPropertySheet::SetBuffer;
    using ShaderPropertySheet::SetArray;
    using ShaderPropertySheet::SetFloatHinted;
    using ShaderPropertySheet::SetVectorHinted;
    using ShaderPropertySheet::CopyVectorFrom;

    // The block of the last refresh and its bytes, which the sheet reads while its value storage
    // is still that block (anything that gives the sheet bytes of its own moves the storage).
    const BuiltinShaderParamValues* m_RefreshedFrom = nullptr;
    const unsigned char* m_RefreshedBytes = nullptr;
};
