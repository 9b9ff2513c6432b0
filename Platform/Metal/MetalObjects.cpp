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

// The calling thread's innermost pool, and the pool of its own that takes what is autoreleased
// outside any pool (made on first need, drained when the thread ends).
struct AutoreleaseThreadState
{
    NSAutoreleasePool* current = nullptr;
    std::vector<NSObject*> outside;
    ~AutoreleaseThreadState()
    {
        // Releases may autorelease again: drain until nothing is left.
        while (!outside.empty())
        {
            std::vector<NSObject*> objects;
            objects.swap(outside);
            for (NSObject* object : objects)
                object->release();
        }
    }
};

namespace
{
AutoreleaseThreadState& ThreadState()
{
    static thread_local AutoreleaseThreadState s_State;
    return s_State;
}
}

NSObject* NSObject::autorelease()
{
    AutoreleaseThreadState& state = ThreadState();
    if (state.current != nullptr)
        state.current->Add(this);
    else
        state.outside.push_back(this);
    return this;
}

NSAutoreleasePool::NSAutoreleasePool()
{
    AutoreleaseThreadState& state = ThreadState();
    m_Previous = state.current;
    state.current = this;
}

void NSAutoreleasePool::Drain()
{
    // A release that autoreleases lands in this pool again, so drain until it stays empty.
    while (!m_Objects.empty())
    {
        std::vector<NSObject*> objects;
        objects.swap(m_Objects);
        for (NSObject* object : objects)
            object->release();
    }
}

NSAutoreleasePool::~NSAutoreleasePool()
{
    Drain();
    ThreadState().current = m_Previous;
}

size_t NSAutoreleasePool::PendingCount()
{
    AutoreleaseThreadState& state = ThreadState();
    size_t count = state.outside.size();
    for (const NSAutoreleasePool* pool = state.current; pool != nullptr; pool = pool->m_Previous)
        count += pool->m_Objects.size();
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
template<class T>
NSObject* MakeDescriptor()
{
    return new T();
}

const MTLClass s_Classes[] = {
    {"MTLDepthStencilDescriptor", &MakeDescriptor<MTLDepthStencilDescriptor>},
    {"MTLStencilDescriptor", &MakeDescriptor<MTLStencilDescriptor>},
    {"MTLRenderPipelineDescriptor", &MakeDescriptor<MTLRenderPipelineDescriptor>},
    {"MTLComputePipelineDescriptor", &MakeDescriptor<MTLComputePipelineDescriptor>},
    {"MTLRenderPipelineColorAttachmentDescriptor", &MakeDescriptor<MTLRenderPipelineColorAttachmentDescriptor>},
    {"MTLRenderPassDescriptor", &MakeDescriptor<MTLRenderPassDescriptor>},
    {"MTLRenderPassAttachmentDescriptor", &MakeDescriptor<MTLRenderPassAttachmentDescriptor>},
    {"MTLRenderPassColorAttachmentDescriptor", &MakeDescriptor<MTLRenderPassColorAttachmentDescriptor>},
    {"MTLRenderPassDepthAttachmentDescriptor", &MakeDescriptor<MTLRenderPassDepthAttachmentDescriptor>},
    {"MTLRenderPassStencilAttachmentDescriptor", &MakeDescriptor<MTLRenderPassStencilAttachmentDescriptor>},
    {"MTLSamplerDescriptor", &MakeDescriptor<MTLSamplerDescriptor>},
    {"MTLVertexDescriptor", &MakeDescriptor<MTLVertexDescriptor>},
    {"MTLVertexAttributeDescriptor", &MakeDescriptor<MTLVertexAttributeDescriptor>},
    {"MTLVertexBufferLayoutDescriptor", &MakeDescriptor<MTLVertexBufferLayoutDescriptor>},
    {"MTLTextureDescriptor", &MakeDescriptor<MTLTextureDescriptor>},
    {"MTLCompileOptions", &MakeDescriptor<MTLCompileOptions>},
    {"MTLStageInputOutputDescriptor", &MakeDescriptor<MTLStageInputOutputDescriptor>},
    {"MTLBufferLayoutDescriptor", &MakeDescriptor<MTLBufferLayoutDescriptor>},
    {"MTLAttributeDescriptor", &MakeDescriptor<MTLAttributeDescriptor>},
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
