#pragma once
// The lightmap list alone, as the lightmap settings store it: tests read it into settings objects
// to give them lightmaps.
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Utilities/DynamicArray.h"

struct StoredLightmaps
{
    dynamic_array<LightmapData> list;
    static const char* GetTypeString() { return "LightmapSettings"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(11);
        transfer.Transfer(list, "m_Lightmaps");
        transfer.Align();
    }
};
