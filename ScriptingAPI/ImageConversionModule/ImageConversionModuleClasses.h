#pragma once
// The managed image conversion ("ZelkoEngine.ImageConversionModule.dll"): a texture's pixels as
// the bytes of a PNG file, through the engine's encoder. Null for a null texture or a failed
// encoding (its reason logged); an unreadable texture raises the engine's exception. Main
// thread.
#include "ScriptingAPI/CoreModule/TextureApi.h"

namespace ZelkoEngine
{
    struct ImageConversion : ManagedObject
    {
        static ManagedArrayOf<uint8_t>* EncodeToPNG(Texture2D* tex);
        ZELKO_MANAGED_CLASS();
    };
}
