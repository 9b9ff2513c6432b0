#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/CallbackArray.h"
#include "Runtime/PreloadManager/ChunkedRingQueue.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialization/LoadedObjectAwakeQueue.h"

class LightmapSettings;
class Object;

// A load whose objects the loading thread hands to the main thread for integration: instance IDs
// queued by the loading thread (the one producer) and integrated by the main thread (the one
// consumer) a few per call within a time budget.
class LoadOperation : public PreloadManagerOperation
{
public:
    explicit LoadOperation(MemLabelId label);
    ~LoadOperation() override;

    // Loading thread, for every object read: the individually integrated classes are queued at once.
    static void OnObjectLoaded(Object* object, void* operation);

protected:
    void QueueForIntegration(const dynamic_array<int32_t>& instanceIDs);
    // True when the queue was emptied within the budget.
    bool IntegrateQueued(int budgetMs);
    void DropQueue();

private:
    // Null once the operation has been integrated.
    ChunkedRingQueue<int32_t>* m_ObjectQueue;
};

// Loads one scene: its shared-assets file and its level file on the loading thread, then, on the
// main thread, replaces the world (single and first-scene loads) or adds to it (additive) and
// awakens the scene's objects. Holds one reference on its scene.
class LoadSceneOperation : public LoadOperation
{
public:
    LoadSceneOperation(ZelkoScene* scene, const core::string& levelFilePath, SceneLoadMode mode, bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    void ReportTimings(float performMs, float integrateMs, float timeSlicedMs, float totalMs) override;
    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }
    bool AllowsLoadAhead() override { return true; }
    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }

    ZelkoScene* GetScene() const { return m_Scene; }
    SceneLoadMode GetLoadMode() const { return m_Mode; }
    // True when the level file could not be read (its error was logged); known once performed.
    bool HasLevelFileFailed() const { return m_LevelFileFailed; }
    // True when a read of the load found damaged data (logged where it was found): the scene's
    // objects are then registered but never awakened, and the world stays as it was.
    bool HasDamagedData() const { return m_DataDamaged; }

    // {build index, perform ms, main-thread ms, time-sliced ms, total ms} and the scene's name.
    struct Timings
    {
        int32_t buildIndex;
        float performMs;
        float integrateMs;
        float timeSlicedMs;
        float totalMs;
    };
    static CallbackArray<const Timings*, const char*>& GetSceneLoadObservers();

    // The awake queue of the scene whose integration callbacks (GlobalCallbacks'
    // afterSceneIntegrate) are running, which they may read for their length; null outside them.
    // Main thread.
    static const LoadedObjectAwakeQueue* GetIntegratingSceneAwakeQueue();

private:
    void ReplaceWorld();
    void AwakeScene(bool registerFirst);
    // The scene's own lightmap settings among the objects read, or null.
    LightmapSettings* FindLoadedLightmapSettings() const;

    ZelkoScene* m_Scene;
    core::string m_LevelFilePath;
    LoadedObjectAwakeQueue m_AwakeQueue;
    SceneLoadMode m_Mode;
    bool m_AllowSceneActivation;
    bool m_Settled;
    bool m_MustCompleteNextFrame;
    bool m_LevelFileFailed;
    bool m_DataDamaged = false;
    bool m_GIDataPreloaded = false;
};

// Frees the assets nothing references any more; queued behind every single-mode scene load.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    UnloadUnusedAssetsOperation(bool flag1, bool flag2);

    void ReportTimings(float, float, float, float) override {}
    void Perform() override;
    bool IntegrateTimeSliced(int) override { return true; }
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return false; }
    bool AllowsLoadAhead() override { return false; }

private:
    bool m_Flag1;
    bool m_Flag2;
};

// Makes the operation (the caller owns one reference), marks the scene loading and queues it;
// a single-mode load is followed by one asset unload.
LoadSceneOperation* QueueLoadSceneOperation(RuntimeSceneManager& manager, ZelkoScene* scene, const core::string& levelFilePath,
                                            SceneLoadMode mode, bool mustCompleteNextFrame);
