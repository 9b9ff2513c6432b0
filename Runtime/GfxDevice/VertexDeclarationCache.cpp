#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/GfxDevice.h"

VertexDeclaration* VertexDeclarationLookup::Find(GfxDevice& device, uint32_t channelMask)
{
    int found = -1;
    for (int i = 0; i < count; ++i)
        if (channels[i] == channelMask)
            found = i;
    VertexDeclaration* declaration = found >= 0 ? declarations[found] : device.GetVertexDeclaration(channelMask);
    const int last = found >= 0 ? found : (count < kEntries ? count++ : kEntries - 1);
    for (int i = last; i > 0; --i)
    {
        channels[i] = channels[i - 1];
        declarations[i] = declarations[i - 1];
    }
    channels[0] = channelMask;
    declarations[0] = declaration;
    return declaration;
}
