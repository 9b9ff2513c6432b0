/*
 * Copies texels between textures and converts one texture element into another format. Each copy
 * first passes shared checks that log an error and return false; then, where both textures keep
 * CPU bytes, those bytes are copied, and last the device copy is issued, so a byte size mismatch
 * stops the copy before the device is touched. Copying an element loops over the single-mip copy.
 * Conversion draws the source into a temporary render texture through a table of hooks, then
 * copies that texture into the destination on the device, without touching kept CPU bytes.
 */
#include "Runtime/Graphics/CopyTexture.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The graphics-format usage of a render target.
constexpr int kRenderTargetUsage = 3;
// The copy-support bit that says the device can convert by drawing.
constexpr int kConvertTextureSupport = 0x10;

// The one hook table, shared by whoever fills it through GetConvertTextureHooks and by
// ConvertTexture, which reads it. Its pointers start null, and ConvertTexture tests them before
// use.
ConvertTextureHooks s_ConvertTextureHooks;

// Elements of a texture: faces of a cube, slices of an array, depth of a volume, six per cube of
// a cube array, 1 otherwise.
int GetElementCount(const Texture& texture)
{
    // The casts are tried one after another and the first match decides. The const_cast is there
    // for the cast helper alone; nothing is written to the texture. A cube array of 4 cubes gives
    // 6 * 4 = 24, so its valid element indices are 0 to 23, and cube c, face f is element 6 * c +
    // f.
    if (const Texture2D* texture2D = dynamic_pptr_cast<Texture2D>(const_cast<Texture*>(&texture)))
        return texture2D->GetImageCount();
    if (const Texture2DArray* array = dynamic_pptr_cast<Texture2DArray>(const_cast<Texture*>(&texture)))
        return array->GetImageCount();
    if (const Texture3D* volume = dynamic_pptr_cast<Texture3D>(const_cast<Texture*>(&texture)))
        return volume->GetImageCount();
    if (const CubemapArray* cubes = dynamic_pptr_cast<CubemapArray>(const_cast<Texture*>(&texture)))
        return 6 * cubes->GetCubemapCount();
    if (const RenderTexture* renderTexture = dynamic_pptr_cast<RenderTexture>(const_cast<Texture*>(&texture)))
        return renderTexture->GetImageCount();
    return 1;
}

bool IsDepthTexture(Texture& texture)
{
    // A texture that is not a render texture counts as not depth, whatever its format.
    const RenderTexture* renderTexture = dynamic_pptr_cast<RenderTexture>(&texture);
    return renderTexture != nullptr && renderTexture->IsDepthTexture();
}

// The format the texture keeps its data in (-1 for a texture without one).
int32_t GetKeptTextureFormat(Texture& texture)
{
    // The -1 for other textures matches no entry in the conversion table, so ConvertTexture
    // refuses such a destination as an unsupported format.
    if (const Texture2D* texture2D = dynamic_pptr_cast<Texture2D>(&texture))
        return texture2D->GetTextureFormat();
    if (const LayeredTextureBase* layered = dynamic_pptr_cast<LayeredTextureBase>(&texture))
        return layered->GetTextureFormat();
    return -1;
}

// The writable CPU bytes of the texture's data (made the texture's own first) and how many of
// them a whole-texture copy compares; null for a texture without kept data.
struct KeptData
{
    // Null means no CPU copy is kept; callers test this field before they use the others.
    uint8_t* bytes = nullptr;
    // The step in bytes from one element to the next, used by GetMipBytes to find an element.
    uint64_t elementSize = 0;
    // What CopyTexture compares and copies; copies of a single mip take their size from
    // GetMipBytes instead.
    uint64_t comparedSize = 0;
    int32_t format = -1;
};

// Reading the kept data has a side effect on a 2D texture: its data is unshared, for a source as
// well as for a destination. Callers therefore ask for the destination only once the source is
// known to have bytes. The pointers belong to the texture and must not be held beyond the copy.
KeptData GetKeptData(Texture& texture)
{
    KeptData kept;
    if (Texture2D* texture2D = dynamic_pptr_cast<Texture2D>(&texture))
    {
        // Tested before unsharing, so a texture without CPU data is left as it was.
        if (texture2D->GetSharedTextureData() == nullptr || !texture2D->GetSharedTextureData()->HasData())
            return kept;
        // A write through the returned pointer must not show up in other textures that share the
        // data. The data object is fetched again afterwards, because unsharing can put a different
        // one in its place.
        texture2D->UnshareTextureData();
        SharedTextureData* data = const_cast<SharedTextureData*>(texture2D->GetSharedTextureData());
        kept.bytes = data->GetData();
        kept.elementSize = data->GetImageSize();
        kept.comparedSize = data->GetImageSize();
        kept.format = texture2D->GetTextureFormat();
        return kept;
    }
    Texture2DArray* array = dynamic_pptr_cast<Texture2DArray>(&texture);
    Texture3D* volume = dynamic_pptr_cast<Texture3D>(&texture);
    // When the texture is neither an array nor a volume, volume is null and so is layered, which
    // the next test turns into an empty result.
    LayeredTextureBase* layered = array != nullptr ? static_cast<LayeredTextureBase*>(array) : volume;
    if (layered == nullptr || layered->GetData() == nullptr)
        return kept;
    kept.bytes = layered->GetData();
    kept.comparedSize = layered->GetDataSize();
    // An array's bytes are split evenly over its slices: 6000 bytes in 4 slices give 1500 per
    // slice. The count test avoids a division by zero, and a volume counts as one element of the
    // full size.
    kept.elementSize = array != nullptr && array->GetImageCount() > 0 ? layered->GetDataSize() / uint64_t(array->GetImageCount())
                                                                      : layered->GetDataSize();
    kept.format = layered->GetTextureFormat();
    return kept;
}

// Whether both textures are of one family that keeps comparable data (2D and its derived
// classes, 2D arrays, volumes).
bool SameDataFamily(Texture& a, Texture& b)
{
    // Two textures of equal dimension can still fail this test, for example two render textures;
    // CopyTexture then skips the CPU step and goes straight to the device copy.
    return (a.Is<Texture2D>() && b.Is<Texture2D>()) || (a.Is<Texture2DArray>() && b.Is<Texture2DArray>()) ||
           (a.Is<Texture3D>() && b.Is<Texture3D>());
}

// An element mip of kept data: its first byte and its byte size, from the stored data size.
struct MipBytes
{
    uint8_t* bytes = nullptr;
    uint64_t size = 0;
    int width = 0;
    int height = 0;
};

// Adds the start of the element to the bytes of the mips before the wanted one. With an
// elementSize of 1500, element 2 starts at byte 3000, and mip 1 lies one mip 0 further on. The
// caller must have checked the element and mip ranges and that kept.bytes is not null, since
// nothing is tested here.
MipBytes GetMipBytes(Texture& texture, const KeptData& kept, int element, int mip)
{
    MipBytes result;
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    // The volume keeps one element whose depth the mip offsets would need; its slices are the
    // elements the device copies, so only the single-element case keeps CPU data in step.
    const int elementIndex = texture.Is<Texture3D>() ? 0 : element;
    result.bytes = kept.bytes + uint64_t(elementIndex) * kept.elementSize + ComputeMipChainByteSize(width, height, kept.format, mip);
    result.size = ComputeMipLevelByteSize(width, height, kept.format, mip);
    result.width = MipSide(width, mip);
    result.height = MipSide(height, mip);
    return result;
}

bool MipCountsMatch(const Texture& source, const Texture& destination)
{
    // Copies that pair mips one to one rely on equal counts; CopyTextureMip and CopyTextureRect
    // take both mip indices from the caller and do not need this.
    if (source.GetMipCount() == destination.GetMipCount())
        return true;
    ErrorStringObject(Format("Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)", source.GetMipCount(),
                             destination.GetMipCount()).c_str(), source.GetInstanceID());
    return false;
}

// Copies the kept bytes when both sides have the same size; else logs the mismatch text (with the
// two sizes) and copies nothing.
bool CopyKeptBytes(const char* mismatchFormat, const uint8_t* from, uint64_t fromSize, uint8_t* to, uint64_t toSize, InstanceID sourceID)
{
    // The sizes are the one thing compared here, not the formats: equal byte counts are copied
    // raw, without conversion. The format string must take exactly two ints.
    if (fromSize != toSize)
    {
        ErrorStringObject(Format(mismatchFormat, int(fromSize), int(toSize)).c_str(), sourceID);
        return false;
    }
    // The two ranges must not overlap, as memcpy requires.
    std::memcpy(to, from, size_t(fromSize));
    return true;
}

// Creates a render texture on demand, so one that has been set up but not yet used can take part
// in a copy. Other textures pass unchanged.
bool ValidateRenderTextureCreated(Texture& texture, const char* message)
{
    RenderTexture* renderTexture = dynamic_pptr_cast<RenderTexture>(&texture);
    if (renderTexture == nullptr)
        return true;
    if (!renderTexture->IsCreated())
        renderTexture->Create();
    // The state is asked again after Create, so this one test covers both a texture that was
    // created before and one created just now.
    if (renderTexture->IsCreated())
        return true;
    ErrorString(message);
    return false;
}
} // namespace

ConvertTextureHooks& GetConvertTextureHooks()
{
    return s_ConvertTextureHooks;
}

// Has to run before anything reads from either pointer. The source is checked first, and when it
// fails the destination is not created, so a single error is logged.
bool ValidateCopyTextureObjects(Texture* source, Texture* destination)
{
    if (source == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null source texture");
        return false;
    }
    if (destination == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null destination texture");
        return false;
    }
    return ValidateRenderTextureCreated(*source, "Graphics.CopyTexture source render texture could not be created.") &&
           ValidateRenderTextureCreated(*destination, "Graphics.CopyTexture destination render texture could not be created.");
}

bool ValidateCopyTextureIndices(Texture* source, int sourceElement, int sourceMip, Texture* destination, int destinationElement,
                                int destinationMip)
{
    // Everything below dereferences both textures, so the null checks come first.
    if (!ValidateCopyTextureObjects(source, destination))
        return false;
    const InstanceID sourceID = source->GetInstanceID(), destinationID = destination->GetInstanceID();
    // Valid mips run from 0 to the count minus one: with 5 mips, 4 passes and 5 is refused.
    if (sourceMip < 0 || sourceMip >= source->GetMipCount())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)", sourceMip,
                                 source->GetMipCount()).c_str(), sourceID);
        return false;
    }
    if (destinationMip < 0 || destinationMip >= destination->GetMipCount())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)", destinationMip,
                                 destination->GetMipCount()).c_str(), destinationID);
        return false;
    }
    // The later byte and device copies use these indices without testing them again, so this is
    // the guard against reading or writing outside an element.
    const int sourceElements = GetElementCount(*source), destinationElements = GetElementCount(*destination);
    if (sourceElement < 0 || sourceElement >= sourceElements)
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with invalid source element index (got %i, have %i elements/layers)",
                                 sourceElement, sourceElements).c_str(), sourceID);
        return false;
    }
    if (destinationElement < 0 || destinationElement >= destinationElements)
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with invalid destination element index (got %i, have %i elements/layers)",
                                 destinationElement, destinationElements).c_str(), destinationID);
        return false;
    }
    // Copying within one texture is allowed as long as the mip or the element differs: face 0 to
    // face 1 of the same cube passes, face 0 mip 0 onto itself does not. Texture IDs are compared
    // rather than pointers, because the device works on the IDs.
    if (sourceMip == destinationMip && sourceElement == destinationElement && source->GetTextureID() == destination->GetTextureID())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with identical source and destination element (srcElement %i, srcMip %i, "
                                 "dstElement %i, dstMip %i).",
                                 sourceElement, sourceMip, destinationElement, destinationMip).c_str(), sourceID);
        return false;
    }
    return true;
}

// Needs the same dimension, width, height, element count and mip count on both sides, since the
// device call takes nothing but the two IDs and has no way to pick a part.
bool CopyTexture(Texture* source, Texture* destination)
{
    if (!ValidateCopyTextureObjects(source, destination))
        return false;
    const InstanceID sourceID = source->GetInstanceID();
    if (source->GetDimension() != destination->GetDimension())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)", int(source->GetDimension()),
                                 int(destination->GetDimension())).c_str(), sourceID);
        return false;
    }
    const int sourceElements = GetElementCount(*source), destinationElements = GetElementCount(*destination);
    // Sizes are the GPU sizes, as it is the GPU textures that must match for the device copy.
    if (source->GetGPUWidth() != destination->GetGPUWidth() || source->GetGPUHeight() != destination->GetGPUHeight() ||
        sourceElements != destinationElements)
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)", source->GetGPUWidth(),
                                 source->GetGPUHeight(), sourceElements, destination->GetGPUWidth(), destination->GetGPUHeight(),
                                 destinationElements).c_str(), sourceID);
        return false;
    }
    if (!MipCountsMatch(*source, *destination))
        return false;
    if (source->GetTextureID() == destination->GetTextureID())
    {
        ErrorStringObject("Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.", sourceID);
        return false;
    }
    // CPU bytes are copied if both sides keep them. When one side has none, the device copy still
    // goes ahead and the CPU bytes of the other side stay as they are.
    if (SameDataFamily(*source, *destination))
    {
        const KeptData from = GetKeptData(*source);
        if (from.bytes != nullptr)
        {
            const KeptData to = GetKeptData(*destination);
            if (to.bytes != nullptr)
            {
                // A size mismatch ends the call here, before the device copy, so the CPU and GPU
                // contents of the destination do not drift apart.
                if (!CopyKeptBytes("Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? "
                                   "(srcsize=%i dstsize=%i)",
                                   from.bytes, from.comparedSize, to.bytes, to.comparedSize, sourceID))
                    return false;
            }
        }
    }
    GetGfxDevice().CopyTexture(TextureID(source->GetTextureID()), TextureID(destination->GetTextureID()));
    return true;
}

bool CopyTextureElement(Texture* source, int sourceElement, Texture* destination, int destinationElement)
{
    // Mip 0 stands in for the mip indices here; CopyTextureMip checks each mip again on its own.
    if (!ValidateCopyTextureIndices(source, sourceElement, 0, destination, destinationElement, 0))
        return false;
    // The loop uses one index for both sides, so the counts have to agree before the first mip is
    // copied.
    if (!MipCountsMatch(*source, *destination))
        return false;
    for (int mip = 0; mip < source->GetMipCount(); ++mip)
        if (!CopyTextureMip(source, sourceElement, mip, destination, destinationElement, mip))
            return false;
    return true;
}

bool CopyTextureMip(Texture* source, int sourceElement, int sourceMip, Texture* destination, int destinationElement, int destinationMip)
{
    if (!ValidateCopyTextureIndices(source, sourceElement, sourceMip, destination, destinationElement, destinationMip))
        return false;
    const InstanceID sourceID = source->GetInstanceID();
    // Sizes are compared at the chosen mips, not at the top level: mip 1 of a 256x256 texture can
    // go into mip 0 of a 128x128 one.
    const int sourceWidth = MipSide(source->GetGPUWidth(), sourceMip), sourceHeight = MipSide(source->GetGPUHeight(), sourceMip);
    const int destinationWidth = MipSide(destination->GetGPUWidth(), destinationMip);
    const int destinationHeight = MipSide(destination->GetGPUHeight(), destinationMip);
    if (sourceWidth != destinationWidth || sourceHeight != destinationHeight)
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)", sourceWidth, sourceHeight,
                                 destinationWidth, destinationHeight).c_str(), sourceID);
        return false;
    }
    const KeptData from = GetKeptData(*source);
    // The destination is left alone when the source keeps no bytes, which spares it an unsharing
    // that would serve nothing.
    const KeptData to = from.bytes != nullptr ? GetKeptData(*destination) : KeptData();
    if (from.bytes != nullptr && to.bytes != nullptr)
    {
        // Each side is located by its own layout, so the two element indices, mips and even
        // texture classes may differ, such as a 2D texture going into one slice of an array.
        const MipBytes fromMip = GetMipBytes(*source, from, sourceElement, sourceMip);
        const MipBytes toMip = GetMipBytes(*destination, to, destinationElement, destinationMip);
        if (!CopyKeptBytes("Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are incompatible? (srcsize=%i dstsize=%i)",
                           fromMip.bytes, fromMip.size, toMip.bytes, toMip.size, sourceID))
            return false;
    }
    GetGfxDevice().CopyTextureElement(TextureID(source->GetTextureID()), sourceElement, sourceMip, TextureID(destination->GetTextureID()),
                                      destinationElement, destinationMip);
    return true;
}

// The region has one size for both sides, so there is no scaling. A width or height of zero passes
// the checks.
bool CopyTextureRect(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                     Texture* destination, int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    if (!ValidateCopyTextureIndices(source, sourceElement, sourceMip, destination, destinationElement, destinationMip))
        return false;
    const InstanceID sourceID = source->GetInstanceID();
    // Negative values are refused first, so the fit tests below need to look at the far edge
    // alone.
    if (sourceX < 0 || sourceY < 0 || sourceWidth < 0 || sourceHeight < 0 || destinationX < 0 || destinationY < 0)
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, srcWidth %i, "
                                 "srcHeight %i, dstX %i, dstY %i)",
                                 sourceX, sourceY, sourceWidth, sourceHeight, destinationX, destinationY).c_str(), sourceID);
        return false;
    }
    // Sums of script values in 64 bits: two large coordinates must not wrap into a fitting region.
    const int sourceMipWidth = MipSide(source->GetGPUWidth(), sourceMip), sourceMipHeight = MipSide(source->GetGPUHeight(), sourceMip);
    // The far edge may touch the mip's edge but not pass it: in a mip 64 wide, x 56 with width 8
    // ends at 64 and fits, while x 60 with width 8 ends at 68 and is refused.
    if (int64_t(sourceX) + sourceWidth > sourceMipWidth || int64_t(sourceY) + sourceHeight > sourceMipHeight)
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY %i, srcWidth %i, "
                                 "srcHeight %i, srcMip %i)",
                                 sourceX, sourceY, sourceWidth, sourceHeight, sourceMip).c_str(), sourceID);
        return false;
    }
    const int destinationMipWidth = MipSide(destination->GetGPUWidth(), destinationMip);
    const int destinationMipHeight = MipSide(destination->GetGPUHeight(), destinationMip);
    if (int64_t(destinationX) + sourceWidth > destinationMipWidth || int64_t(destinationY) + sourceHeight > destinationMipHeight)
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with region not fitting in destination element (dstX %i, dstY %i, srcWidth %i, "
                                 "srcHeight %i, dstMip %i)",
                                 destinationX, destinationY, sourceWidth, sourceHeight, destinationMip).c_str(), sourceID);
        return false;
    }
    const bool depth = IsDepthTexture(*source);
    // Depth is copied as a whole mip. The source offset needs no test of its own: a region as wide
    // and high as the mip that also passed the fit test must start at 0, 0.
    if (depth && (sourceWidth != sourceMipWidth || sourceHeight != sourceMipHeight || destinationX != 0 || destinationY != 0))
    {
        ErrorStringObject("Graphics.CopyTexture called with depth resource with region not fitting whole subresource", sourceID);
        return false;
    }
    const KeptData from = GetKeptData(*source);
    const KeptData to = from.bytes != nullptr ? GetKeptData(*destination) : KeptData();
    if (from.bytes != nullptr && to.bytes != nullptr)
    {
        // A compressed format on either side gives a warning, not a refusal. The device copy below
        // still runs, and the destination's CPU bytes keep their old content.
        if (IsCompressedTextureFormat(from.format))
            WarningStringObject(Format("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats "
                                       "(source texture format %i)",
                                       from.format).c_str(), sourceID);
        else if (IsCompressedTextureFormat(to.format))
            WarningStringObject(Format("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats "
                                       "(destination texture format %i)",
                                       to.format).c_str(), destination->GetInstanceID());
        else
        {
            const MipBytes fromMip = GetMipBytes(*source, from, sourceElement, sourceMip);
            const MipBytes toMip = GetMipBytes(*destination, to, destinationElement, destinationMip);
            ImageView fromImage, toImage;
            // The third argument is the length of one row in bytes, taken as the size of an image
            // one row high. Each view uses its own format, so the two row lengths can differ.
            fromImage.Init(fromMip.width, fromMip.height, int(ComputeImageByteSize(fromMip.width, 1, from.format)), from.format, fromMip.bytes);
            toImage.Init(toMip.width, toMip.height, int(ComputeImageByteSize(toMip.width, 1, to.format)), to.format, toMip.bytes);
            CopyImage(fromImage.GetSubView(sourceX, sourceY, sourceWidth, sourceHeight),
                      toImage.GetSubView(destinationX, destinationY, sourceWidth, sourceHeight));
        }
    }
    GfxDevice& device = GetGfxDevice();
    // A depth source takes the whole-element call, which has no region arguments; the test above
    // has already made sure that the region is the full source mip.
    if (depth)
        device.CopyTextureElement(TextureID(source->GetTextureID()), sourceElement, sourceMip, TextureID(destination->GetTextureID()),
                                  destinationElement, destinationMip);
    else
        device.CopyTextureRegion(TextureID(source->GetTextureID()), sourceElement, sourceMip, sourceX, sourceY, sourceWidth, sourceHeight,
                                 TextureID(destination->GetTextureID()), destinationElement, destinationMip, destinationX, destinationY);
    return true;
}

int GetConvertTextureRenderFormat(int32_t textureFormat)
{
    // Pairs a texture format with the render format to draw it in. Several texture formats can
    // share one: 3, 4 and 5 all give 0. A format that is not listed, such as 1, falls out of the
    // loop and gives -1.
    static constexpr struct
    {
        int32_t textureFormat;
        int renderFormat;
    } kFormats[] = {{2, 5},   {3, 0},   {4, 0},   {5, 0},   {6, 2},   {7, 4},   {13, 5},
                    {15, 15}, {16, 13}, {17, 2},  {18, 14}, {19, 12}, {20, 11}, {62, 25}, {63, 16}};
    for (const auto& entry : kFormats)
        if (entry.textureFormat == textureFormat)
            return entry.renderFormat;
    return -1;
}

bool ConvertTexture(Texture* source, int sourceElement, Texture* destination, int destinationElement)
{
    if ((GraphicsCaps::Instance().copyTextureSupport & kConvertTextureSupport) == 0)
    {
        ErrorString("Graphics.ConvertTexture is not supported on the target device.");
        return false;
    }
    // Comes before the null checks, so the source may still be null here and the error then
    // carries an empty instance ID.
    if (destination != nullptr && destination->Is<RenderTexture>())
    {
        ErrorStringObject("Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit instead.",
                          source != nullptr ? source->GetInstanceID() : InstanceID());
        return false;
    }
    // The object checks run first and end the expression when they fail, so the index checks,
    // which repeat them, do not log the same error twice.
    if (!ValidateCopyTextureObjects(source, destination) ||
        !ValidateCopyTextureIndices(source, sourceElement, 0, destination, destinationElement, 0))
        return false;
    const InstanceID sourceID = source->GetInstanceID();
    const int32_t destinationFormat = GetKeptTextureFormat(*destination);
    const int renderFormat = GetConvertTextureRenderFormat(destinationFormat);
    // The order matters: a render format of -1 must not reach the graphics format lookup. A format
    // in the table is still refused when the device cannot render to it.
    if (renderFormat < 0 ||
        !GraphicsCaps::Instance().IsFormatSupported(GetGraphicsFormatOfRenderTextureFormat(renderFormat, false), kRenderTargetUsage))
    {
        ErrorStringObject(Format("Unsupported destination format in Graphics.ConvertTexture (%i). This is likely because the device does not "
                                 "support this format as a rendertarget format.",
                                 destinationFormat).c_str(), sourceID);
        return false;
    }
    // Only a 2D or cube source is drawn; any other would leave the temporary texture undefined
    // and copy that into the destination, so it is refused before a temporary texture is taken.
    const TextureDimension sourceDimension = source->GetDimension(), destinationDimension = destination->GetDimension();
    const bool cubeSource = sourceDimension == kTexDimCUBE;
    // A 2D source is accepted with any destination dimension, a cube source with a cube or with
    // dimension 6.
    if (sourceDimension != kTexDim2D && !(cubeSource && (destinationDimension == kTexDimCUBE || destinationDimension == 6)))
    {
        ErrorStringObject(Format("Graphics.ConvertTexture called with unsupported source and destination texture types (src=%i dst=%i)",
                                 int(sourceDimension), int(destinationDimension)).c_str(), sourceID);
        return false;
    }

    // Used both for creating the temporary and for the device's write state during the draw, so
    // the two agree.
    const bool sRGB = GetActiveColorSpace() == kLinearColorSpace && destination->GetStoredColorSpace() == 1;
    const ConvertTextureHooks& hooks = GetConvertTextureHooks();
    // Both hooks are required before a temporary is taken, because one that cannot be returned
    // must not be asked for.
    RenderTexture* temporary = hooks.getTemporary != nullptr && hooks.releaseTemporary != nullptr
                                   ? hooks.getTemporary(destination->GetDataWidth(), destination->GetDataHeight(), renderFormat, sRGB, cubeSource)
                                   : nullptr;
    // From here on a temporary is held, so a return added further down has to release it first.
    if (temporary == nullptr)
        return false;
    // A pooled temporary comes created: it is changed (released first) only when it differs, as
    // a created texture refuses the change with an error.
    const bool mipMaps = destination->HasMipMap();
    if (temporary->HasMipMap() != mipMaps || temporary->GetAutoGenerateMips())
    {
        if (temporary->IsCreated())
            temporary->Release();
        temporary->SetMipMap(mipMaps);
        temporary->SetAutoGenerateMips(false);
    }

    GfxDevice& device = GetGfxDevice();
    // The write state belongs to the device and is shared with other drawing, so it is saved here
    // and put back right after the draws.
    const bool previousSRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(sRGB);
    if (!cubeSource)
    {
        if (hooks.blit != nullptr)
            hooks.blit(source, temporary);
    }
    else if (hooks.blitCubeFace != nullptr)
    {
        // Either branch draws face sourceElement, the one the copies below read from the
        // temporary.
        if (destinationDimension == kTexDimCUBE)
            for (int face = 0; face < 6; ++face)
                hooks.blitCubeFace(source, temporary, face);
        else
            hooks.blitCubeFace(source, temporary, sourceElement);
    }
    device.SetSRGBWrite(previousSRGBWrite);

    const TextureID temporaryID = TextureID(temporary->GetTextureID()), destinationID = TextureID(destination->GetTextureID());
    if (mipMaps)
    {
        // Has to follow the draw, since the lower mips are made from what was drawn.
        // SetAutoGenerateMips(false) above leaves this call as the place where they are built.
        temporary->GenerateMips();
        for (int mip = 0; mip < temporary->GetMipCount(); ++mip)
            device.CopyTextureElement(temporaryID, sourceElement, mip, destinationID, destinationElement, mip);
    }
    else
        device.CopyTextureElement(temporaryID, sourceElement, 0, destinationID, destinationElement, 0);
    // Returned after the last device copy that reads from it.
    hooks.releaseTemporary(temporary);
    return true;
}
