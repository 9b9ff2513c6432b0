/*
 * Registers textures and drives the streaming cycle from the main thread. Each Update waits for
 * the last job, records finished uploads, applies the job's load list, and then refreshes a
 * renderer slice and starts the next job, so results take effect one frame late. The data record
 * is shared with the job by reference count and must be changed through WritableData, which can
 * replace it, while the results record is touched only after SyncJob. When streaming does not run,
 * Update instead reloads textures at the master limit, a few per frame, until none is off its
 * wanted level.
 */
#include "Runtime/Graphics/TextureStreamingManager.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureStreamingData.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
int TextureStreamingManagerMasterLimit()
{
    const int limit = Texture::GetMasterTextureLimit();
    return limit > 0 ? limit : 0;
}

int TextureStreamingManagerMaxReduction(const QualitySetting& level)
{
    const int reduction = level.streamingMipmapsMaxLevelReduction;
    // Keeps the setting within 0 to 127, so that it fits the byte-sized fields of the job and the
    // seven bits a target level has.
    return reduction < 0 ? 0 : (reduction > 127 ? 127 : reduction);
}

int TextureStreamingManagerAllowance(const QualitySetting& level, int pendingLoads)
{
    // With 4 requests allowed and 3 pending, one more may start; with 6 pending after the setting
    // was lowered, the result is 0 and not negative.
    const int allowance = level.streamingMipmapsMaxFileIORequests - pendingLoads;
    return allowance > 0 ? allowance : 0;
}
}

TextureStreamingManager::CameraSource TextureStreamingManager::s_CameraSource = nullptr;

TextureStreamingManager::TextureStreamingManager()
    : m_Data(TextureStreamingData::Create()), m_Results(TextureStreamingResults::Create())
{
}

TextureStreamingManager::~TextureStreamingManager()
{
    // The textures and renderers still registered at the run's clean-up may be gone already:
    // they are not touched. A slot they keep names nothing here (the lists are checked by
    // pointer), so a later manager registers them again.
    SyncJob();
    m_Data->Release();
    m_Results->Release();
}

void TextureStreamingManager::CompactData()
{
    SyncJob();
    // The old record is released, not destroyed outright, so its other holders are unaffected.
    // References into the old record must not be used after this call.
    TextureStreamingData* compacted = m_Data->Compact();
    m_Data->Release();
    m_Data = compacted;
}

TextureStreamingData& TextureStreamingManager::WritableData()
{
    // The call may hand back a different record, so references and pointers into the data taken
    // earlier have to be fetched again after it.
    m_Data = TextureStreamingData::GetWritable(m_Data);
    return *m_Data;
}

Texture2D* TextureStreamingManager::GetStreamedTexture(int index) const
{
    return index >= 0 && size_t(index) < m_Streamed.size() ? m_Streamed[size_t(index)] : nullptr;
}

int TextureStreamingManager::AddTexture(Texture2D* texture)
{
    if (texture == nullptr)
        return -1;
    // Adding a texture twice returns its present slot and leaves the counts and the memory total
    // alone.
    if (IsRegistered(texture))
        return texture->GetStreamingIndex();
    if (texture->IsMipStreamed())
    {
        // While streaming runs, a new texture starts at the coarsest allowed level and is refined
        // once a job asks for it: with a reduction of 2 and a limit of 0 it starts at 2. Otherwise
        // it starts at the master limit.
        int start = TextureStreamingManagerMasterLimit();
        const QualitySettings* quality = GetQualitySettingsPtr();
        if (m_Initialized && IsRunning() && quality != nullptr)
            start = std::max(start, TextureStreamingManagerMaxReduction(quality->GetCurrent()));
        TextureStreamingData& data = WritableData();
        const int index = data.AddTexture(texture->GetDataWidth(), texture->GetDataHeight(), texture->GetTextureFormat(),
                                          StreamingTextureRecord::kNoRequestedLevel, texture->GetStreamingMipmapsPriority(), start);
        // The record's index may lie inside the list or past its end; only the latter grows it.
        // New places hold null until a texture takes them.
        if (size_t(index) >= m_Streamed.size())
            m_Streamed.resize_initialized(size_t(index) + 1, nullptr);
        m_Streamed[size_t(index)] = texture;
        ++m_StreamedCount;
        texture->SetStreamingIndex(index);
    }
    else
    {
        texture->SetStreamingIndex(int(m_NonStreamed.size()));
        m_NonStreamed.push_back(texture);
        m_NonStreamedMemory += texture->GetImageSize();
    }
    m_Dirty = true;
    return texture->GetStreamingIndex();
}

void TextureStreamingManager::RemoveTexture(Texture2D* texture)
{
    // Must come before the slot is read, because an unregistered texture may have no valid one.
    if (!IsRegistered(texture))
        return;
    const size_t index = size_t(texture->GetStreamingIndex());
    // Slots of the two lists overlap, so the number alone does not tell which list a texture is
    // in; the pointer comparison does.
    if (index < m_Streamed.size() && m_Streamed[index] == texture)
    {
        WritableData().RemoveTexture(int(index));
        // The place is left empty and nothing moves up, since the other textures' slots are also
        // their record indices.
        m_Streamed[index] = nullptr;
        --m_StreamedCount;
    }
    else
    {
        // The image size may differ from the one added at registration; the minimum keeps the
        // unsigned total from wrapping below 0.
        m_NonStreamedMemory -= std::min(m_NonStreamedMemory, texture->GetImageSize());
        // The last texture fills the gap: removing A from A, B, C leaves C, B. If the removed
        // texture is itself last, it briefly gets its own slot back, which is why the slot is
        // cleared only after this.
        Texture2D* last = m_NonStreamed.back();
        m_NonStreamed[index] = last;
        last->SetStreamingIndex(int(index));
        m_NonStreamed.pop_back();
    }
    texture->SetStreamingIndex(-1);
    m_Dirty = true;
}

bool TextureStreamingManager::IsRegistered(const Texture2D* texture) const
{
    // By address alone: a caller may ask about a texture that is already gone.
    if (texture == nullptr)
        return false;
    // Searches both lists from the start, so the cost grows with the number of registered
    // textures.
    return std::find(m_Streamed.begin(), m_Streamed.end(), texture) != m_Streamed.end() ||
           std::find(m_NonStreamed.begin(), m_NonStreamed.end(), texture) != m_NonStreamed.end();
}

size_t TextureStreamingManager::GetTextureCount() const
{
    return size_t(m_StreamedCount) + m_NonStreamed.size();
}

int TextureStreamingManager::GetLoadedLevel(const Texture2D* texture) const
{
    if (texture == nullptr || texture->GetStreamingIndex() < 0)
        return 0;
    const size_t index = size_t(texture->GetStreamingIndex());
    // A non-streamed texture can have a slot that is in range here too; it fails the pointer
    // comparison and reports 0.
    if (index >= m_Streamed.size() || m_Streamed[index] != texture)
        return 0;
    return m_Data->textures[index].GetLoadedLevel();
}

bool TextureStreamingManager::IsRunning() const
{
    return GraphicsCaps::Instance().hasTextureStreaming && m_Active && m_MemoryBudgetBytes != 0;
}

void TextureStreamingManager::SetActive(bool active)
{
    if (active == m_Active)
        return;
    m_Active = active;
    ApplyActiveState();
    // The pending reset makes later updates bring textures back, and the dirty flag has the memory
    // figures summed again.
    if (!active)
        m_ResetPending = m_Dirty = true;
}

void TextureStreamingManager::ApplyActiveState()
{
    // A running job still writes to the results, which are about to be resized in the branch for
    // switching off.
    SyncJob();
    if (GraphicsCaps::Instance().hasTextureStreaming && m_Active)
    {
        // Textures register as they are made; the first activation adds the renderers already in
        // the scene.
        m_Initialized = true;
        RegisterRenderersInScene();
    }
    else
    {
        m_Results = TextureStreamingResults::GetWritable(m_Results);
        m_Results->ResizeResults(0, 0);
    }
    m_Statistics.loadedMemory = -1;
}

void TextureStreamingManager::SetMemoryBudget(float megabytes)
{
    m_MemoryBudget = megabytes;
    const float bytes = megabytes * 1024.0f * 1024.0f;
    uint64_t budget;
    // NaN passes the quality level's clamps; no conversion sees a value outside the integer's range.
    if (!std::isfinite(bytes) || !(bytes > 0.0f))
        budget = 0;
    else
        budget = bytes >= 18446744073709551615.0f ? UINT64_MAX : uint64_t(bytes);
    // Compared in bytes, so a new figure that gives the same byte count causes no further work.
    // 512 megabytes give 536870912 bytes.
    if (budget == m_MemoryBudgetBytes)
        return;
    m_MemoryBudgetBytes = budget;
    m_Dirty = true;
    // A budget other than 0 needs nothing more here, as the next SetUpJob hands it to the job.
    if (budget != 0)
        return;
    SyncJob();
    const uint8_t limit = uint8_t(TextureStreamingManagerMasterLimit());
    m_Results = TextureStreamingResults::GetWritable(m_Results);
    const size_t count = std::min(m_Results->combined.size(), m_Data->textures.size());
    // With no budget the wanted level of each registered texture becomes the master limit.
    // IsAnyTextureOffBudget compares against these entries, so the reset is complete once the
    // loaded levels match.
    for (size_t i = 0; i < count; ++i)
        if (!m_Data->textures[i].IsFree())
            m_Results->combined[i].desiredLevel = m_Results->combined[i].budgetedLevel = limit;
    m_ResetPending = true;
}

void TextureStreamingManager::SetRenderersPerFrame(int count)
{
    // The count is remembered even while streaming is off, but the results record is resized only
    // while it is on.
    m_RenderersPerFrame = count;
    if (!GraphicsCaps::Instance().hasTextureStreaming || !m_Active)
        return;
    SyncJob();
    m_Results = TextureStreamingResults::GetWritable(m_Results);
    m_Results->SetRenderersPerFrame(count);
}

void TextureStreamingManager::SyncJob()
{
    SyncFence(m_JobFence);
}

void TextureStreamingManager::UpdateLoadingTextures()
{
    int stillLoading = 0;
    // Kept in a local pointer and renewed after WritableData, because the first change may move
    // the records to another copy.
    TextureStreamingData* data = m_Data;
    for (size_t i = 0; i < m_Streamed.size(); ++i)
    {
        Texture2D* texture = m_Streamed[i];
        if (texture == nullptr || !data->textures[i].IsLoading())
            continue;
        if (!texture->IsAsyncUploadDone())
        {
            ++stillLoading;
            continue;
        }
        data = &WritableData();
        StreamingTextureRecord& record = data->textures[i];
        record.loadedLevel = uint8_t(record.GetTargetLevel());
    }
    // Counted afresh rather than lowered, which also drops loads whose texture was removed before
    // they finished.
    m_PendingLoads = stillLoading;
}

void TextureStreamingManager::ResetStatistics()
{
    m_Statistics.nonStreamedMemory = int64_t(m_NonStreamedMemory);
    // The budget can be as large as UINT64_MAX, which the signed field cannot hold, so it is
    // capped at INT64_MAX.
    m_Statistics.budget = int64_t(std::min<uint64_t>(m_MemoryBudgetBytes, INT64_MAX));
    m_Statistics.loadedMemory = -1;
    m_Statistics.budgetedMemory = m_Statistics.desiredMemory = m_Statistics.fullMemory = int64_t(m_NonStreamedMemory);
}

// Asks the listed textures to reload from their budgeted level, as many as the allowance leaves.
void TextureStreamingManager::ApplyResults(const QualitySetting& level)
{
    const TextureStreamingResults& results = *m_Results;
    // Limits how many list entries are looked at, not how many uploads start: an entry skipped
    // below still uses up its place.
    const int n = std::min(results.loadListLength, TextureStreamingManagerAllowance(level, m_PendingLoads));
    for (int i = 0; i < n; ++i)
    {
        const int index = results.loadList[size_t(i)];
        Texture2D* texture = GetStreamedTexture(index);
        // The list is from the previous frame, and a texture removed since then has left a null
        // behind.
        if (texture == nullptr || size_t(index) >= results.combined.size())
            continue;
        const StreamingTextureRecord& record = m_Data->textures[size_t(index)];
        const int budgeted = results.combined[size_t(index)].budgetedLevel;
        // Levels and loads are checked again against the current records, which may have changed
        // since the job read them.
        if (record.IsLoading() || budgeted == record.GetLoadedLevel())
            continue;
        if (!texture->UploadAsyncClamped(budgeted))
            continue;
        // Made writable only after the upload was accepted, so a refused one leaves the record as
        // it was. The reference taken above must not be used from here on.
        StreamingTextureRecord& writable = WritableData().textures[size_t(index)];
        // The level goes into the low seven bits, and the renderer flag that shares the byte is
        // carried over.
        writable.targetLevel = uint8_t((writable.targetLevel & StreamingTextureRecord::kRendererFoundBit) | (budgeted & 0x7F));
        ++m_PendingLoads;
        ++m_LevelChanges;
    }
}

bool TextureStreamingManager::SetUpJob(const QualitySetting& level)
{
    // Without textures or renderers there is nothing to select; Update then starts no job and has
    // no results to apply in the next frame.
    if (m_Data->textures.empty() || m_Data->renderers.empty())
        return false;
    TextureStreamingData& data = WritableData();
    // The job skips textures by these marks, so they are brought up to date with removals and
    // additions before it starts.
    for (size_t i = 0; i < data.textures.size(); ++i)
        data.live[i] = data.textures[i].IsFree() ? 0 : 1;
    m_Results = TextureStreamingResults::GetWritable(m_Results);
    TextureStreamingResults& results = *m_Results;
    results.maxLevelReduction = uint8_t(TextureStreamingManagerMaxReduction(level));
    results.masterTextureLimit = uint8_t(TextureStreamingManagerMasterLimit());
    results.ResizeResults(int(data.textures.size()), int(data.renderers.size()));
    // The size of this list is the most the job can list; a negative setting counts as 0.
    results.SizeLoadList(std::max(level.streamingMipmapsMaxFileIORequests, 0));
    m_Job.slice = m_SliceCounter < results.GetSliceCount() ? m_SliceCounter : 0;
    m_Job.budget = m_MemoryBudgetBytes;
    m_Job.nonStreamedMemory = m_NonStreamedMemory;
    m_Job.maxLevelReduction = results.maxLevelReduction;
    m_Job.masterTextureLimit = results.masterTextureLimit;
    // Replaces the cameras of the previous job, so it has to come before the camera source, which
    // appends to the list.
    m_Job.cameras.assign(m_ExtraCameras.begin(), m_ExtraCameras.end());
    if (level.streamingMipmapsAddAllCameras && s_CameraSource != nullptr)
        s_CameraSource(m_Job.cameras);
    // Clears the previous run's outputs; Update applies results only when the order is set again.
    m_Job.order = nullptr;
    m_Job.combined = nullptr;
    // This reference belongs to the job, which releases it at its end. It is taken after the last
    // change to the data made here.
    data.AddRef();
    m_Job.data = &data;
    m_Job.results = &results;
    return true;
}

void TextureStreamingManager::ReturnToFullResolution(const QualitySetting& level)
{
    int allowance = TextureStreamingManagerAllowance(level, m_PendingLoads);
    const int limit = TextureStreamingManagerMasterLimit();
    const size_t count = m_Streamed.size();
    // The job's order puts important textures first, but it is used only when it covers each slot;
    // otherwise slots are taken as they come.
    const bool inOrder = m_Results->order.size() >= count;
    for (size_t i = 0; i < count && allowance > 0; ++i)
    {
        const size_t index = inOrder ? size_t(m_Results->order[i]) : i;
        Texture2D* texture = GetStreamedTexture(int(index));
        if (texture == nullptr)
            continue;
        const StreamingTextureRecord& record = m_Data->textures[index];
        // Textures at full resolution, or already on their way to it, use none of the allowance.
        if (record.GetLoadedLevel() == 0 || record.GetTargetLevel() == 0)
            continue;
        // Spent before the upload is tried, so refused uploads also count and the number of
        // attempts per frame stays bounded.
        --allowance;
        if (!texture->UploadAsyncClamped(limit))
            continue;
        StreamingTextureRecord& writable = WritableData().textures[index];
        writable.targetLevel = uint8_t((writable.targetLevel & StreamingTextureRecord::kRendererFoundBit) | (limit & 0x7F));
        ++m_PendingLoads;
        ++m_LevelChanges;
    }
}

bool TextureStreamingManager::IsAnyTextureOffBudget() const
{
    for (size_t i = 0; i < m_Streamed.size(); ++i)
    {
        if (m_Streamed[i] == nullptr)
            continue;
        const StreamingTextureRecord& record = m_Data->textures[i];
        // A texture without a combined entry is measured against its own target level, so it
        // counts as off only while its load is unfinished.
        const int wanted = i < m_Results->combined.size() ? int(m_Results->combined[i].budgetedLevel) : record.GetTargetLevel();
        if (record.GetLoadedLevel() != wanted)
            return true;
    }
    return false;
}

void TextureStreamingManager::SumFullResolution()
{
    int64_t full = int64_t(m_NonStreamedMemory);
    for (size_t i = 0; i < m_Streamed.size(); ++i)
        if (m_Streamed[i] != nullptr)
            full += m_Data->textures[i].GetChainSize(0);
    m_Statistics.loadedMemory = m_Statistics.budgetedMemory = m_Statistics.desiredMemory = full;
}

void TextureStreamingManager::Update()
{
    if (!m_Initialized)
        return;
    // Everything below reads or changes what the job writes, so the wait comes first.
    SyncJob();
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr)
        return;
    const QualitySetting& level = quality->GetCurrent();
    // Finished uploads are recorded before new ones are requested, which frees their share of the
    // allowance in the same frame.
    if (m_PendingLoads != 0)
        UpdateLoadingTextures();
    if (IsRunning())
    {
        ResetStatistics();
        if (m_JobRan && m_Job.order != nullptr)
        {
            m_Statistics = m_Job.statistics;
            ApplyResults(level);
        }
        // Cleared in case no job starts below, so that old results are not applied a second time.
        m_JobRan = false;
        // Compacts once more than a tenth of the pairs are free: 11 of 100 does, 10 of 100 does
        // not.
        if (m_Data->pairsFree * 10 > m_Data->pairs.size())
            CompactData();
        if (m_SliceCounter >= m_Results->GetSliceCount())
            m_SliceCounter = 0;
        // The slice refreshed here is the one the job then evaluates, so the counter moves on only
        // after both.
        RefreshRendererSlice(m_SliceCounter);
        if (SetUpJob(level))
        {
            m_JobFence = RunOrScheduleJob(&TextureStreamingJob, &m_Job);
            m_JobRan = true;
        }
        ++m_SliceCounter;
    }
    else
    {
        if (m_ResetPending)
        {
            ReturnToFullResolution(level);
            // Stays set while any texture is off its level, so the next Update continues with a
            // new allowance.
            m_ResetPending = IsAnyTextureOffBudget();
        }
        // The sums visit every streamed texture, so they are redone only after something changed.
        if (m_Dirty)
        {
            ResetStatistics();
            SumFullResolution();
            m_Dirty = false;
        }
    }
    // The job works on its own copy of these cameras, so they can be dropped while it runs.
    m_ExtraCameras.clear_dealloc();
}

namespace
{
LazyStaticObject<TextureStreamingManager> s_Manager(kMemTexture, "Graphics", "TextureStreamingManager", false);
}

TextureStreamingManager& GetTextureStreamingManager()
{
    return s_Manager.GetOrCreate();
}

// Unlike the function above, this does not create the manager, so callers have to handle null.
TextureStreamingManager* GetTextureStreamingManagerPtr()
{
    return s_Manager.Get();
}
