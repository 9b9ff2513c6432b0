#include "Runtime/Camera/CustomRenderTextureManager.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
CustomRenderTextureManager* s_CustomTextureManager = nullptr;
}

CustomRenderTextureManager* CustomRenderTextureManager::Get()
{
    return s_CustomTextureManager;
}

void InitializeCustomRenderTextureManager()
{
    if (s_CustomTextureManager == nullptr)
        s_CustomTextureManager = ZELKO_NEW(CustomRenderTextureManager, kMemRenderer)();
    InitializeAsyncUploadManager();
}

void CleanupCustomRenderTextureManager()
{
    CleanupAsyncUploadManager();
    if (s_CustomTextureManager != nullptr)
        ZELKO_DELETE(s_CustomTextureManager, kMemRenderer);
}
