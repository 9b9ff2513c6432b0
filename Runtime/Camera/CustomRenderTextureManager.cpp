#include "Runtime/Camera/CustomRenderTextureManager.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
CustomRenderTextureManager* s_Manager = nullptr;
}

CustomRenderTextureManager* CustomRenderTextureManager::Get()
{
    return s_Manager;
}

void InitializeCustomRenderTextureManager()
{
    if (s_Manager == nullptr)
        s_Manager = ZELKO_NEW(CustomRenderTextureManager, kMemRenderer)();
    InitializeAsyncUploadManager();
}

void CleanupCustomRenderTextureManager()
{
    CleanupAsyncUploadManager();
    if (s_Manager != nullptr)
        ZELKO_DELETE(s_Manager, kMemRenderer);
}
