/*
 * Refuses every crunch operation: arguments are discarded unread, no output is written, and the
 * null context from BeginUnpacking goes with the false that all the other calls return.
 */
#include "Platform/TextureKits/CrunchKit.h"

bool CrunchKit::IsAvailable()
{
    return false;
}

CrunchKit::Context CrunchKit::BeginUnpacking(const void* data, uint32_t size)
{
    (void)data, (void)size;
    return nullptr;
}

bool CrunchKit::GetTextureInfo(const void* data, uint32_t size, TextureInfo* info)
{
    (void)data, (void)size, (void)info;
    return false;
}

bool CrunchKit::UnpackLevel(Context context, void** faces, uint32_t destinationSize, uint32_t rowPitch, uint32_t level)
{
    (void)context, (void)faces, (void)destinationSize, (void)rowPitch, (void)level;
    return false;
}

bool CrunchKit::EndUnpacking(Context context)
{
    (void)context;
    return false;
}
