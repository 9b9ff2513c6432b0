#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/Memory/MemoryManager.h"

using namespace metalsw;

MetalTextureRecord* GetMetalTextureRecord(TextureID id)
{
    return static_cast<MetalTextureRecord*>(GetResource(uint32_t(id)));
}

void RegisterTexture(TextureID id, MTLTexture* texture)
{
    if (uint32_t(id) > ResourceIDMap::kMaxID)
    {
        UpdateResource(GetResourceIDMap(), uint32_t(id), nullptr);  // logs the map's refusal
        return;
    }
    if (MetalTextureRecord* record = GetMetalTextureRecord(id))
    {
        Assign(record->texture, texture);
        Release(record->resolvedTexture);
        record->resolvedTexture = nullptr;
        return;
    }
    MetalTextureRecord* record = ZELKO_NEW(MetalTextureRecord, kMemGfxDevice)();
    record->texture = Retain(texture);
    UpdateResource(GetResourceIDMap(), uint32_t(id), record);
}

void SetResolvedTexture(TextureID id, MTLTexture* texture)
{
    if (MetalTextureRecord* record = GetMetalTextureRecord(id))
        Assign(record->resolvedTexture, texture);
}

void DeleteTextureRecord(TextureID id)
{
    MetalTextureRecord* record = GetMetalTextureRecord(id);
    if (record == nullptr)
        return;
    Release(record->resolvedTexture);
    Release(record->texture);
    UpdateResource(GetResourceIDMap(), uint32_t(id), nullptr);
    ZELKO_DELETE(record, kMemGfxDevice);
}

void SetMetalTextureParams(TextureID id, const GfxTextureParams& params)
{
    MetalTextureRecord* record = GetMetalTextureRecord(id);
    if (record == nullptr)
        return;
    record->samplerKey[0] = uint8_t(params.filterMode);
    record->samplerKey[1] = uint8_t(params.wrapU);
    record->samplerKey[2] = uint8_t(params.wrapV);
    record->samplerKey[3] = uint8_t(params.wrapW);
    record->samplerKey[4] = uint8_t(params.anisoLevel);
    record->samplerKey[5] = uint8_t((record->samplerKey[5] & ~1u) | (params.hasMips != 0 ? 1u : 0u));
}
