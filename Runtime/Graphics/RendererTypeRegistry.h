#pragma once
#include <cstdint>
#include "Runtime/Camera/BaseRenderer.h"

class Renderer;
class RendererScene;
struct TransformAccess;

// The start of every renderer type's job data: where the job writes scene bounds and the node's
// copy of the stamp (both null: the renderer is not in the scene), the frame it stamps and the
// type's system bit. The registry writes frame and system bit after the create callback made the
// data.
struct RendererJobDataHeader
{
    AABB* sceneBounds;
    int32_t* sceneStamps;
    int32_t frame;
    uint64_t systemBit;
};
// The shared fill of a new header from the scene: its bounds and stamp arrays, frame -1, system
// bit 0.
void InitializeRendererJobDataHeader(RendererJobDataHeader& header, RendererScene& scene);

// Per renderer type, the callbacks that recompute transform-derived data (world and previous
// matrix, bounds, scale kind, frame stamp) and the transform-change system that reports which
// transforms moved; the render-frame counter the motion-vector rule reads. A type's job callback
// runs on job workers, each call on a disjoint slice of changed transforms; everything else runs
// on the main thread. A type whose system could not be registered stays unregistered and every
// loop skips it. One global instance, made and released by the init and cleanup registry.
class RendererTypeRegistry
{
public:
    typedef void (*FrameCallback)(RendererScene& scene, int32_t frame);
    typedef RendererJobDataHeader* (*CreateBatchJobDataCallback)(RendererScene& scene, int flag);
    typedef RendererJobDataHeader* (*CreateSingleJobDataCallback)(RendererScene& scene, Renderer& renderer, int flag);
    typedef void (*FinishCallback)(RendererJobDataHeader* data, int flag);
    typedef void (*JobCallback)(RendererJobDataHeader* data, int sliceIndex, const TransformAccess* accesses,
                                const uint64_t* changeMasks, int count);

    RendererTypeRegistry();
    ~RendererTypeRegistry();
    RendererTypeRegistry(const RendererTypeRegistry&) = delete;
    RendererTypeRegistry& operator=(const RendererTypeRegistry&) = delete;

    // False (type left unregistered, an error logged) when the dispatch has no free system.
    bool Register(uint32_t type, uint64_t extraInterest, JobCallback job, CreateBatchJobDataCallback createBatch,
                  CreateSingleJobDataCallback createSingle, FinishCallback finish);
    void Unregister(uint32_t type);
    void SetFrameCallback(uint32_t type, FrameCallback callback);
    bool IsRegistered(uint32_t type) const { return type < kRendererTypeCount && m_Types[type].registered; }
    int32_t GetSystemID(uint32_t type) const { return type < kRendererTypeCount ? m_Types[type].systemID : -1; }

    void RunFrameCallbacks(RendererScene& scene);
    // Every registered type's changed renderers in jobs, then the previous-matrix copy of the
    // renderers that stopped moving (once per frame).
    void UpdateAll(RendererScene& scene);
    // The same for one type; its previous-matrix copy happens once per frame.
    void UpdateType(RendererScene& scene, uint32_t type);
    bool IsRendererUpToDate(const Renderer& renderer) const;
    void UpdateRendererIfNeeded(Renderer& renderer, RendererScene& scene);

    void MarkTransformChanged(Renderer& renderer);
    void SetRendererInterest(Renderer& renderer, bool on);

    void AdvanceFrame();
    int32_t GetCurrentFrame() const { return m_CurrentFrame; }
    int32_t GetLastCopiedFrame() const { return m_LastCopiedFrame; }

private:
    struct TypeEntry
    {
        bool registered = false;
        FrameCallback frameCallback = nullptr;
        int32_t systemID = -1;
        uint64_t interestMask = 0;
        CreateBatchJobDataCallback createBatch = nullptr;
        CreateSingleJobDataCallback createSingle = nullptr;
        FinishCallback finish = nullptr;
        JobCallback job = nullptr;
    };
    void RefreshCombinedMask();
    void UpdateTypes(RendererScene& scene, uint32_t typeMask);

    TypeEntry m_Types[kRendererTypeCount];
    uint64_t m_CombinedMask = 0;
    int32_t m_LastCopiedFrame = 0;
    int32_t m_CurrentFrame = 0;
    uint32_t m_TypesDone = 0;
};

// Null before start-up and after clean-up.
RendererTypeRegistry* GetRendererTypeRegistryPtr();
inline RendererTypeRegistry& GetRendererTypeRegistry() { return *GetRendererTypeRegistryPtr(); }
