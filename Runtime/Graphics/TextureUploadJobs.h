#pragma once
#include <cstdint>

struct TextureUploadInstruction;
struct TextureUploadImageDesc;
class ImageView;
class SharedTextureData;

// The jobs that turn an asynchronous upload's read bytes into what the device takes, and the CPU
// decompression they share with the texture classes. A job gets one instruction (its user data)
// and writes only inside that instruction's reserved bytes and the buffers it allocates itself
// (label TempJobAlloc, owned by the instruction until its upload frees them). A job that cannot
// do its work marks the instruction failed, so that its upload is skipped with an error and the
// texture keeps its device texture. Any thread; the functions share no state.

// Job kind 1: fills every level of the decompressed image (unless the usage mode is 6) and of the
// secondary image from the read chain, each target level from the best-fitting source level.
void DecompressUploadJob(void* instruction);
// Job kind 2: decodes crunched bytes into a buffer of the job, then relays a cube's faces when
// top levels are skipped.
void DoDeCruncherJob(void* instruction);
// Job kind 3: keeps each cube face's chain from the first level not skipped, the faces back to
// back behind the read bytes (or in a buffer of the job when the reservation has no room).
void RelayoutCubeUploadJob(void* instruction);

// Writes the target image from source level MipLevelForSize (pickBestMip) or 0 of image imageIndex
// of the chain: compressed levels decoded first, crunched chains decrunched first. copyMode 0
// copies the top-left part and repeats the last column and row into the rest; other modes go
// through CopyImage (2 scales). A chain of size 0 writes nothing and succeeds; false when a decode
// fails (the target is then left as it was).
bool DecompressUploadImage(const TextureUploadImageDesc& source, const ImageView& target, int copyMode, bool pickBestMip, int imageIndex);
// The same over a texture's CPU data.
bool DecompressSharedTextureImage(const SharedTextureData& source, const ImageView& target, int copyMode, bool pickBestMip, int imageIndex);
// Decrunches a crunched chain into the (empty) temporary, which then holds the decoded images and
// their format; "Decrunching failed." and false when the bytes cannot be decoded.
bool DecrunchIntoSharedTextureData(SharedTextureData& temporary, const TextureUploadImageDesc& source);
bool DecrunchIntoSharedTextureData(SharedTextureData& temporary, const SharedTextureData& source);
