#include "Platform/Metal/MetalLayer.h"
#include <cstring>

namespace metalsw
{
// ---- Reference counts ----

NSObject::~NSObject() = default;

NSObject* NSObject::retain()
{
    m_RetainCount.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void NSObject::release()
{
    // The last release sees every write other owners made before theirs.
    if (m_RetainCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// ---- Autorelease pools ----

namespace
{
// The calling thread's pools, innermost last; the first is the thread's own, drained when the
// thread ends.
struct ThreadPools
{
    std::vector<std::vector<NSObject*>> stack;
    ThreadPools() { stack.emplace_back(); }
    ~ThreadPools()
    {
        while (!stack.empty())
        {
            std::vector<NSObject*> objects;
            objects.swap(stack.back());
            for (NSObject* object : objects)
                object->release();
            // Releases may autorelease again into the same pool: drain it until it stays empty.
            if (stack.back().empty())
                stack.pop_back();
        }
    }
};

ThreadPools& CurrentPools()
{
    static thread_local ThreadPools s_Pools;
    return s_Pools;
}
}

NSObject* NSObject::autorelease()
{
    ThreadPools& pools = CurrentPools();
    if (pools.stack.empty())
        pools.stack.emplace_back();
    pools.stack.back().push_back(this);
    return this;
}

NSAutoreleasePool::NSAutoreleasePool()
{
    CurrentPools().stack.emplace_back();
}

NSAutoreleasePool::~NSAutoreleasePool()
{
    ThreadPools& pools = CurrentPools();
    // A release that autoreleases lands in this pool again, so drain until it stays empty.
    for (;;)
    {
        std::vector<NSObject*> objects;
        objects.swap(pools.stack.back());
        if (objects.empty())
            break;
        for (NSObject* object : objects)
            object->release();
    }
    pools.stack.pop_back();
}

size_t NSAutoreleasePool::PendingCount()
{
    size_t count = 0;
    for (const std::vector<NSObject*>& pool : CurrentPools().stack)
        count += pool.size();
    return count;
}

void CallInAutoreleasePool(const std::function<void()>& work)
{
    NSAutoreleasePool pool;
    work();
}

// ---- Descriptor classes ----

namespace
{
// A descriptor class whose fields the layer does not model yet: it carries its class name as its
// label, so that a caller can tell what it made.
class MTLOpaqueDescriptor : public NSObject
{
};

template<class T>
NSObject* MakeDescriptor()
{
    return new T();
}

template<const char* Name>
NSObject* MakeOpaque()
{
    NSObject* object = new MTLOpaqueDescriptor();
    object->setLabel(Name);
    return object;
}

constexpr char kRenderPipelineDescriptor[] = "MTLRenderPipelineDescriptor";
constexpr char kComputePipelineDescriptor[] = "MTLComputePipelineDescriptor";
constexpr char kRenderPipelineColorAttachmentDescriptor[] = "MTLRenderPipelineColorAttachmentDescriptor";
constexpr char kVertexDescriptor[] = "MTLVertexDescriptor";
constexpr char kVertexAttributeDescriptor[] = "MTLVertexAttributeDescriptor";
constexpr char kVertexBufferLayoutDescriptor[] = "MTLVertexBufferLayoutDescriptor";
constexpr char kCompileOptions[] = "MTLCompileOptions";
constexpr char kStageInputOutputDescriptor[] = "MTLStageInputOutputDescriptor";
constexpr char kBufferLayoutDescriptor[] = "MTLBufferLayoutDescriptor";
constexpr char kAttributeDescriptor[] = "MTLAttributeDescriptor";

const MTLClass s_Classes[] = {
    {"MTLDepthStencilDescriptor", &MakeDescriptor<MTLDepthStencilDescriptor>},
    {"MTLStencilDescriptor", &MakeDescriptor<MTLStencilDescriptor>},
    {kRenderPipelineDescriptor, &MakeOpaque<kRenderPipelineDescriptor>},
    {kComputePipelineDescriptor, &MakeOpaque<kComputePipelineDescriptor>},
    {kRenderPipelineColorAttachmentDescriptor, &MakeOpaque<kRenderPipelineColorAttachmentDescriptor>},
    {"MTLRenderPassDescriptor", &MakeDescriptor<MTLRenderPassDescriptor>},
    {"MTLRenderPassAttachmentDescriptor", &MakeDescriptor<MTLRenderPassAttachmentDescriptor>},
    {"MTLRenderPassColorAttachmentDescriptor", &MakeDescriptor<MTLRenderPassColorAttachmentDescriptor>},
    {"MTLRenderPassDepthAttachmentDescriptor", &MakeDescriptor<MTLRenderPassDepthAttachmentDescriptor>},
    {"MTLRenderPassStencilAttachmentDescriptor", &MakeDescriptor<MTLRenderPassStencilAttachmentDescriptor>},
    {"MTLSamplerDescriptor", &MakeDescriptor<MTLSamplerDescriptor>},
    {kVertexDescriptor, &MakeOpaque<kVertexDescriptor>},
    {kVertexAttributeDescriptor, &MakeOpaque<kVertexAttributeDescriptor>},
    {kVertexBufferLayoutDescriptor, &MakeOpaque<kVertexBufferLayoutDescriptor>},
    {"MTLTextureDescriptor", &MakeDescriptor<MTLTextureDescriptor>},
    {kCompileOptions, &MakeOpaque<kCompileOptions>},
    {kStageInputOutputDescriptor, &MakeOpaque<kStageInputOutputDescriptor>},
    {kBufferLayoutDescriptor, &MakeOpaque<kBufferLayoutDescriptor>},
    {kAttributeDescriptor, &MakeOpaque<kAttributeDescriptor>},
};
static_assert(sizeof(s_Classes) / sizeof(s_Classes[0]) == 19, "the device resolves 19 descriptor classes");
}

NSBundle* NSBundle::metalBundle()
{
    static NSBundle s_Bundle;
    return &s_Bundle;
}

const MTLClass* NSBundle::classNamed(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const MTLClass& type : s_Classes)
        if (strcmp(type.name(), name) == 0)
            return &type;
    return nullptr;
}
}  // namespace metalsw
