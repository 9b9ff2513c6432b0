// The image-conversion module's internal call: a texture's first image as PNG file bytes.
// Main thread.
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"

#include <cstring>

namespace
{
// Null for a null or destroyed texture and for a failed encoding (its reason logged).
ScriptingArrayPtr ImageConversion_EncodeToPNG(ScriptingObjectPtr managedTexture)
{
    Texture2D* texture = GetScriptingObjectArgument<Texture2D>(managedTexture);
    if (texture == nullptr)
        return nullptr;
    // Checked before encoding, so scripts get an exception naming the texture instead of a null
    // result.
    if (!texture->IsReadable())
        RaiseZelkoException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
                            "readable in the Texture Import Settings.",
                            texture->GetName());
    dynamic_array<uint8_t> encoded(kMemTempAlloc);
    // The final 0 has no effect here: EncodeTexture passes its flags only to the JPEG and OpenEXR
    // encoders.
    if (!EncodeTexture(*texture, encoded, kImageEncodingPNG, 0))
        return nullptr;
    ScriptingClassPtr byteClass = GetScriptingClassFromImage(GetScriptingCorlibImage(), "System", "Byte");
    if (byteClass == nullptr)
        RaiseArgumentException("Cannot unmarshal. No scripting class type for element!");
    // The 1 is the element size in bytes, matching System.Byte, so the array's length equals the
    // file's size.
    ScriptingArrayPtr bytes = NewScriptingArray(byteClass, 1, int32_t(encoded.size()));
    // The encoded bytes live in temporary memory that goes away on return, hence the copy. A
    // successful encoding is never empty, so element 0 exists.
    if (bytes != nullptr)
        std::memcpy(GetScriptingArrayElementPtr(bytes, 0, 1), encoded.data(), encoded.size());
    return bytes;
}
}

void Register_ImageConversion_EncodeToPNG()
{
    // The name is the key by which the managed method finds this function, so both must change
    // together.
    RegisterInternalCall("ZelkoEngine.ImageConversion::EncodeToPNG", &ImageConversion_EncodeToPNG);
}
