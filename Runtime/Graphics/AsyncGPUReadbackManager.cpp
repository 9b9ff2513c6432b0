/*
 * Tracks GPU readback requests in nodes that move between three lists: active, done and free. A
 * request is validated, given a node from the free list or a new one, started and put on the
 * active list; callers get the node's address with its version. Update, run by the player loop,
 * moves finished requests to the done list and frees them at the next update, so a result can be
 * read in between. Freeing raises the version, which makes the values handed out earlier stale.
 */
#include "Runtime/Graphics/AsyncGPUReadbackManager.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"

// The link is part of the node, so changing lists allocates nothing.
struct AsyncGPUReadbackManager::Node
{
    ListNode<Node> link{this};
    AsyncReadbackRequest request;
    // Kept when the node is reused. A value handed out at version 0 no longer matches once a
    // release has made it 1, even if the node serves another request by then.
    uint32_t version = 0;
};

namespace
{
AsyncGPUReadbackManager* s_ReadbackManager = nullptr;

void UpdateAsyncReadbackManagerStep()
{
    // The step is a plain function without an instance, so it goes through the global, which is
    // null until the module's init has run.
    if (s_ReadbackManager != nullptr)
        s_ReadbackManager->Update();
}

void ReleaseAllBeforeDomainUnload()
{
    // A request can carry a script delegate, so all of them, finished or not, are released before
    // the domain goes.
    if (s_ReadbackManager != nullptr)
        s_ReadbackManager->ReleaseAll();
}

// The graphics module's life: the manager is made with the module and goes with it.
InitCleanupRegistry::Node s_ReadbackManagerNode;
void CreateReadbackManager(void*)
{
    // A second init keeps the existing manager and its requests.
    if (s_ReadbackManager == nullptr)
        s_ReadbackManager = ZELKO_NEW(AsyncGPUReadbackManager, kMemDefault)();
}
void DestroyReadbackManager(void*)
{
    ZELKO_DELETE(s_ReadbackManager, kMemDefault);
}
RegisterInitCleanup s_ReadbackManagerRegistration(s_ReadbackManagerNode, &CreateReadbackManager, &DestroyReadbackManager, 0);
}

AsyncGPUReadbackManager::AsyncGPUReadbackManager()
{
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateUpdateAsyncReadbackManager, &UpdateAsyncReadbackManagerStep);
    CallbackArray<>& beforeDomainUnload = GetGlobalCallbacks().sharedArray2;
    // Keeps the callback from being entered twice.
    if (!beforeDomainUnload.IsRegistered(&ReleaseAllBeforeDomainUnload))
        beforeDomainUnload.Register(&ReleaseAllBeforeDomainUnload);
}

AsyncGPUReadbackManager::~AsyncGPUReadbackManager()
{
    // Must come first: it moves the active and done nodes to the free list, the only one the loop
    // below deletes from.
    ReleaseAll();
    while (Node* node = NodeOf(m_Free, m_Free.First()))
    {
        // The link lives inside the node, so it has to leave the list before the node's memory
        // goes.
        node->link.RemoveFromList();
        ZELKO_DELETE(node, kMemDefault);
    }
    // Clears the slot only while it still holds this manager's step, so a step installed by
    // someone else stays.
    if (GetPlayerLoopSystemTable().updateSlots[kPlayerLoopEarlyUpdateUpdateAsyncReadbackManager] == &UpdateAsyncReadbackManagerStep)
        InstallPlayerLoopStep(kPlayerLoopEarlyUpdateUpdateAsyncReadbackManager, nullptr);
    CallbackArray<>& beforeDomainUnload = GetGlobalCallbacks().sharedArray2;
    if (beforeDomainUnload.IsRegistered(&ReleaseAllBeforeDomainUnload))
        beforeDomainUnload.Unregister(&ReleaseAllBeforeDomainUnload);
}

AsyncGPUReadbackManager* AsyncGPUReadbackManager::Instance()
{
    return s_ReadbackManager;
}

// The list is a ring whose head carries no node. Reaching the head gives null, which ends the
// loops here and also covers an empty list.
AsyncGPUReadbackManager::Node* AsyncGPUReadbackManager::NodeOf(List& list, ListElement* element)
{
    return element != list.GetHead() ? static_cast<ListNode<Node>*>(element)->GetData() : nullptr;
}

int AsyncGPUReadbackManager::CountList(const List& list)
{
    int count = 0;
    // The cast only gives access to the list's non-const accessors; nothing is changed.
    List& ring = const_cast<List&>(list);
    for (ListElement* element = ring.First(); element != ring.GetHead(); element = element->GetNext())
        ++count;
    return count;
}

AsyncGPUReadbackManager::Node* AsyncGPUReadbackManager::TakeNode()
{
    // Release adds at the front and this takes from the back, so the node that has been free
    // longest is reused first: of A and then B released, A is taken.
    if (Node* node = NodeOf(m_Free, m_Free.Last()))
    {
        node->link.RemoveFromList();
        return node;
    }
    return ZELKO_NEW(Node, kMemDefault)();
}

AsyncGPUReadbackRequest AsyncGPUReadbackManager::Activate(Node* node)
{
    // New requests go to the front, so the back of the list is the oldest; Update relies on this.
    m_Active.PushFront(node->link);
    return AsyncGPUReadbackRequest{node, node->version};
}

AsyncGPUReadbackRequest AsyncGPUReadbackManager::RequestBuffer(const AsyncReadbackBufferSource* source, int32_t size, int32_t offset)
{
    const uint64_t bytes = AsyncReadbackRequest::ValidateBuffer(source, size, offset);
    // Zero bytes means the request was refused; returning here keeps a node from being taken for
    // it.
    if (bytes == 0)
        return AsyncGPUReadbackRequest();
    Node* node = TakeNode();
    node->request.Init(bytes, true);
    // Set before the readback starts, so the request can already name itself by then. The handle
    // holds the same node and version as the value Activate returns.
    node->request.SetHandle(AsyncReadbackRequestHandle{node, int32_t(node->version)});
    node->request.RequestBuffer(source, size, offset);
    return Activate(node);
}

AsyncGPUReadbackRequest AsyncGPUReadbackManager::RequestTexture(const AsyncReadbackTextureSource* source, int32_t mip, int32_t x, int32_t width,
                                                                int32_t y, int32_t height, int32_t z, int32_t depth, int32_t format)
{
    const uint64_t bytes = AsyncReadbackRequest::ValidateTexture(source, mip, x, width, y, height, z, depth, format);
    // As for buffers, a refused request takes no node.
    if (bytes == 0)
        return AsyncGPUReadbackRequest();
    Node* node = TakeNode();
    node->request.Init(bytes, true);
    node->request.SetHandle(AsyncReadbackRequestHandle{node, int32_t(node->version)});
    node->request.RequestTexture(source, mip, x, width, y, height, z, depth, format);
    return Activate(node);
}

void AsyncGPUReadbackManager::Release(Node* node)
{
    node->request.Reset();
    // From here on GetRequest refuses the values handed out for this use of the node.
    ++node->version;
    m_Free.PushFront(node->link);
}

void AsyncGPUReadbackManager::Update()
{
    // Frees what the previous update finished. Doing this after the loop below would free requests
    // in the same update that finished them, before anyone could read the result.
    while (Node* node = NodeOf(m_Done, m_Done.First()))
        Release(node);
    // Goes from the back to the front, so requests are polled in the order they were made.
    for (Node* node = NodeOf(m_Active, m_Active.Last()); node != nullptr;)
    {
        // Read before the node can move to the done list, which rewrites its link.
        Node* newer = NodeOf(m_Active, node->link.GetPrev());
        // Only a result of 1 keeps a request active; any other counts as finished, whether it
        // succeeded or not.
        if (node->request.UpdateAndNotify(false) != 1)
            m_Done.PushFront(node->link);
        node = newer;
    }
}

void AsyncGPUReadbackManager::ReleaseAll()
{
    while (Node* node = NodeOf(m_Done, m_Done.First()))
        Release(node);
    // Active requests are dropped without a further UpdateAndNotify.
    while (Node* node = NodeOf(m_Active, m_Active.First()))
        Release(node);
}

AsyncReadbackRequest* AsyncGPUReadbackManager::GetRequest(const AsyncGPUReadbackRequest& value) const
{
    // The node pointer in the value is only compared, not followed, until it is found on a list.
    // The cost grows with the number of requests in use.
    if (value.node == nullptr)
        return nullptr;
    // Only nodes on the active or done list are in use; a free one's value is stale.
    for (List* list : {&m_Active, &m_Done})
        for (Node* node = NodeOf(*list, list->First()); node != nullptr; node = NodeOf(*list, node->link.GetNext()))
            if (node == value.node)
                return node->version == value.version ? &node->request : nullptr;
    return nullptr;
}

void AsyncGPUReadbackManager::SetCompletionCallback(const AsyncGPUReadbackRequest& value, ScriptingObjectPtr delegate)
{
    if (AsyncReadbackRequest* request = GetRequest(value))
        request->SetCompletionCallback(delegate);
    else
        // A refused or stale request will never finish: its callback learns so at once.
        AsyncReadbackRequest::InvokeCompletionCallback(delegate, AsyncReadbackRequestHandle{value.node, int32_t(value.version)});
}

namespace
{
template<class T>
const T* TextureAs(const Texture& texture)
{
    // Null for another type, so callers can try one type after the other.
    return texture.Is<T>() ? static_cast<const T*>(&texture) : nullptr;
}

const LayeredTextureBase* LayeredTextureOf(const Texture& texture)
{
    if (const Texture3D* volume = TextureAs<Texture3D>(texture))
        return volume;
    if (const Texture2DArray* array = TextureAs<Texture2DArray>(texture))
        return array;
    return TextureAs<CubemapArray>(texture);
}

bool ReadsRenderTextureAsSRGB(const RenderTexture& texture)
{
    // Both must hold: an sRGB target is read as plain values when the active colour space is not
    // linear.
    return texture.GetSRGB() && GetActiveColorSpace() == kLinearColorSpace;
}
}

int32_t GetReadbackTextureFormat(const Texture& texture)
{
    if (const Texture2D* plain = TextureAs<Texture2D>(texture))
        return plain->GetTextureFormat();
    if (const LayeredTextureBase* layered = LayeredTextureOf(texture))
        return layered->GetTextureFormat();
    const RenderTexture* target = TextureAs<RenderTexture>(texture);
    // A texture of none of the handled types gives 0.
    if (target == nullptr)
        return 0;
    int32_t graphicsFormat = GetGraphicsFormatForRenderTextureFormat(target->GetColorFormat(), ReadsRenderTextureAsSRGB(*target));
    // Falls back to the non-sRGB format when the colour format has no sRGB counterpart.
    if (graphicsFormat == 0)
        graphicsFormat = GetGraphicsFormatForRenderTextureFormat(target->GetColorFormat(), false);
    return GetGraphicsFormatTextureFormat(graphicsFormat);
}

AsyncReadbackTextureSource GetReadbackTextureSource(const Texture& texture)
{
    AsyncReadbackTextureSource source;
    source.textureID = TextureID(texture.GetTextureID());
    source.dimension = int32_t(texture.GetDimension());
    source.width = texture.GetDataWidth();
    source.height = texture.GetDataHeight();
    source.mipCount = texture.GetMipCount();
    source.textureFormat = GetReadbackTextureFormat(texture);
    if (const RenderTexture* target = TextureAs<RenderTexture>(texture))
    {
        // A cube has six faces, counted here as depth. Render textures return early because their
        // sRGB flag follows the colour space test and not the texture's own setting used below.
        source.depth = source.dimension == kTexDimCUBE ? 6 : target->GetVolumeDepth();
        source.sRGB = ReadsRenderTextureAsSRGB(*target);
        return source;
    }
    if (const Texture3D* volume = TextureAs<Texture3D>(texture))
        source.depth = volume->GetDepth();
    else if (const Texture2DArray* array = TextureAs<Texture2DArray>(texture))
        source.depth = array->GetDepth();
    else if (const CubemapArray* cubes = TextureAs<CubemapArray>(texture))
        source.depth = cubes->GetLayerCount();
    else
        source.depth = source.dimension == kTexDimCUBE ? 6 : 1;
    source.sRGB = texture.GetActiveTextureColorSpace() != 0;
    return source;
}
