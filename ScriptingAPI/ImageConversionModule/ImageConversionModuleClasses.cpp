/*
 * Hands a texture to the engine's PNG encoder through one internal call named by its managed
 * signature, and describes the class to the managed runtime.
 */
#include "ScriptingAPI/ImageConversionModule/ImageConversionModuleClasses.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"

#define IMAGE_CONVERSION_MODULE "ZelkoEngine.ImageConversionModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        ManagedInternalCall<ManagedObject*(ManagedObject*)> s_EncodeToPNG("ZelkoEngine.ImageConversion::EncodeToPNG(ZelkoEngine.Texture2D)");
    }

    ManagedArrayOf<uint8_t>* ImageConversion::EncodeToPNG(Texture2D* tex)
    {
        // The cast checks nothing at run time: the array type rests on what the engine call
        // returns, and a null result stays null.
        return static_cast<ManagedArrayOf<uint8_t>*>(s_EncodeToPNG(tex));
    }
}

using namespace ZelkoEngine;

ZELKO_BEGIN_MANAGED_CLASS(ImageConversion, IMAGE_CONVERSION_MODULE, "ZelkoEngine", "ImageConversion", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract | kManagedTypeAttrSealed)
    ZELKO_METHOD(EncodeToPNG, kManagedMethodPublic | kManagedMethodStatic)
ZELKO_END_MANAGED_CLASS()
