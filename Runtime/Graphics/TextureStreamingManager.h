#pragma once
#include "Runtime/Graphics/TextureStreamingJob.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Utilities/DynamicArray.h"
#include <cstdint>

class Material;
class Renderer;
class Texture2D;
class TextureStreamingData;
class TextureStreamingResults;
struct QualitySetting;

// Keeps mip-streamed textures at the levels their cameras need, within a memory budget. Every
// texture is registered: a mip-streamed one gets a record in the shared streaming data (its slot
// is the record's index), any other one only counts in the non-streamed memory (its slot is its
// place in that list). Renderers in the scene get a record with the textures they show. Each
// frame's Update refreshes one slice of renderers, runs the selection job on a worker and, the
// frame after, asks the chosen textures to reload from their new level, a bounded number at a
// time. Streaming off or a budget of 0 brings every texture back to the master texture limit.
// Main thread.
class TextureStreamingManager
{
public:
    TextureStreamingManager();
    ~TextureStreamingManager();
    TextureStreamingManager(const TextureStreamingManager&) = delete;
    TextureStreamingManager& operator=(const TextureStreamingManager&) = delete;

    // Registers the texture (once) and returns its slot.
    int AddTexture(Texture2D* texture);
    void RemoveTexture(Texture2D* texture);
    bool IsRegistered(const Texture2D* texture) const;
    // Registered textures, streamed or not.
    size_t GetTextureCount() const;
    size_t GetStreamedTextureCount() const { return size_t(m_StreamedCount); }
    uint64_t GetNonStreamedMemory() const { return m_NonStreamedMemory; }
    // The mip level streaming has loaded for a registered streamed texture, else 0.
    int GetLoadedLevel(const Texture2D* texture) const;

    // Renderers in the renderer scene: adding gives the renderer a record and writes its slot in
    // the renderer; removing moves the last renderer into the freed slot. Built with the
    // renderers, whose slot and textures they read.
    void AddRenderer(Renderer& renderer);
    void RemoveRenderer(Renderer& renderer);
    size_t GetRendererCount() const { return m_Renderers.size(); }
    // A material's texture changed: the renderer that owns it gathers its textures again.
    void NotifyMaterialTextureChanged(const Material& material);

    // Texture streaming available on the device, on, and with a budget.
    bool IsRunning() const;
    bool IsActive() const { return m_Active; }
    bool IsInitialized() const { return m_Initialized; }
    // On: the first time, the renderers in the scene are registered. Off: textures return to
    // full resolution over the next updates.
    void SetActive(bool active);
    float GetMemoryBudget() const { return m_MemoryBudget; }
    // The budget in megabytes as set, and in bytes as the selection job uses it: megabytes x 2^20
    // in single precision, truncated; a budget that is not a finite positive number is 0 (none),
    // which brings textures back to full resolution.
    void SetMemoryBudget(float megabytes);
    uint64_t GetMemoryBudgetBytes() const { return m_MemoryBudgetBytes; }
    int GetRenderersPerFrame() const { return m_RenderersPerFrame; }
    void SetRenderersPerFrame(int count);

    // The frame's step: applies the last job's results, refreshes a renderer slice and runs the
    // next job; while not running, brings textures back to full resolution.
    void Update();
    // Waits for a scheduled job.
    void SyncJob();

    // Cameras the next job evaluates besides those of the camera source (emptied by each Update).
    void AddExtraCamera(const StreamingCameraRecord& camera) { m_ExtraCameras.push_back(camera); }
    // Appends a record for every camera the render manager knows; filled by the layer that owns
    // the cameras at start-up, asked when the quality level adds all cameras.
    using CameraSource = void (*)(dynamic_array<StreamingCameraRecord>& out);
    static void SetCameraSource(CameraSource source) { s_CameraSource = source; }

    const TextureStreamingStatistics& GetStatistics() const { return m_Statistics; }
    uint64_t GetLevelChangeCount() const { return m_LevelChanges; }
    int GetPendingLoads() const { return m_PendingLoads; }
    bool IsResetPending() const { return m_ResetPending; }
    // The records as the main thread last wrote them (for inspection).
    const TextureStreamingData& GetData() const { return *m_Data; }
    const TextureStreamingResults& GetResults() const { return *m_Results; }
    Texture2D* GetStreamedTexture(int index) const;

private:
    // Renderer side (built with the renderers).
    void RefreshRendererSlice(int slice);
    void ApplyActivityRule(int rendererIndex, bool force);
    void GatherRendererTextures(int rendererIndex);
    void RegisterRenderersInScene();

    void ApplyActiveState();
    void UpdateLoadingTextures();
    void ResetStatistics();
    void ApplyResults(const QualitySetting& level);
    bool SetUpJob(const QualitySetting& level);
    void ReturnToFullResolution(const QualitySetting& level);
    bool IsAnyTextureOffBudget() const;
    void SumFullResolution();
    // Packs the pairs into a new data record.
    void CompactData();
    // The data record to change (copied while the job holds it).
    TextureStreamingData& WritableData();

    static CameraSource s_CameraSource;
    TextureStreamingData* m_Data;
    TextureStreamingResults* m_Results;
    dynamic_array<Texture2D*> m_Streamed{kMemTextureStreaming};
    int m_StreamedCount = 0;
    dynamic_array<Texture2D*> m_NonStreamed{kMemTextureStreaming};
    uint64_t m_NonStreamedMemory = 0;
    dynamic_array<Renderer*> m_Renderers{kMemTextureStreaming};
    dynamic_array<StreamingCameraRecord> m_ExtraCameras{kMemTextureStreaming};
    int m_SliceCounter = 0;
    int m_PendingLoads = 0;
    bool m_Active = false;
    bool m_Initialized = false;
    bool m_ResetPending = false;
    bool m_Dirty = true;
    bool m_JobRan = false;
    float m_MemoryBudget = 512.0f;
    uint64_t m_MemoryBudgetBytes = uint64_t(512) << 20;
    int m_RenderersPerFrame = 512;
    TextureStreamingStatistics m_Statistics;
    uint64_t m_LevelChanges = 0;
    TextureStreamingJobData m_Job;
    JobFence m_JobFence;
};

// The one manager of the process.
TextureStreamingManager& GetTextureStreamingManager();
// Null before the first GetTextureStreamingManager and after the run's clean-up.
TextureStreamingManager* GetTextureStreamingManagerPtr();
