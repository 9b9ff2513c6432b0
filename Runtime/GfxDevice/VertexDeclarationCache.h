#pragma once
#include <cstdint>

class GfxDevice;
class VertexDeclaration;

// A small most-recently-used list in front of a device's vertex declarations: four layouts by
// channel mask, newest first. A miss asks the device (GetVertexDeclaration) and keeps the answer.
// Embedded in the device, one per draw kind; used on the device's thread.
struct VertexDeclarationLookup
{
    static constexpr int kEntries = 4;

    uint32_t channels[kEntries] = {};
    VertexDeclaration* declarations[kEntries] = {};
    int count = 0;

    VertexDeclaration* Find(GfxDevice& device, uint32_t channelMask);
    void Clear() { count = 0; }
};
