#include <cstring>
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

// The client's display lists: recording into the growable stream, the list made at the end,
// and its calls.

bool GfxDeviceClient::BeginRecordingDisplayList()
{
    if (m_DisplayListDepth != 0)
    {
        ErrorString("BeginRecordingDisplayList: a display list is already being recorded; the open recording goes on");
        return false;
    }
    // Without the recording flag the calling thread holds the real device, and the client's
    // mirrors are not kept: they start from the real device's records, so that the getters answer
    // the same while the commands go into the list.
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        TakeRealTransforms();
        TakeRealTargets();
        uint32_t stages = 0;
        for (int s = 0; s < kShaderTypeCount; ++s)
            if (m_RealDevice->IsShaderActive(ShaderType(s)))
                stages |= 1u << s;
        m_ActiveStages = stages;
    }
    m_DisplayListDepth = 1;
    m_DisplayListRecording = true;
    m_Contexts[0].activeStages = m_ActiveStages;
    m_Contexts[0].stencilRefBits = m_StencilRefBits;
    DisplayListRecordingContext& context = m_Contexts[1];
    context.Reset();
    context.activeStages = m_ActiveStages;
    m_RecordingStream->ResetPositions();
    m_Writer = m_RecordingWriter;
    m_Recording = true;
    return true;
}

ThreadedDisplayList* GfxDeviceClient::TakeRecordedList()
{
    DisplayListRecordingContext& context = m_Contexts[1];
    m_RecordingWriter->WriteCommand(kGfxCmd_EndDisplayList);
    context.activeStages = m_ActiveStages;
    ThreadedDisplayList* list = ZELKO_NEW_ALIGNED(ThreadedDisplayList, kMemGfxDevice, 16)(
        *this, m_RecordingStream->GetReadDataPointer(), m_RecordingStream->GetCurrentSize(), context);
    // The calls' references now belong to the list.
    context.calledLists.clear();
    context.patches.Clear();
    m_RecordingStream->ResetPositions();
    return list;
}

bool GfxDeviceClient::EndRecordingDisplayList(GfxDisplayList*& out, const ShaderPropertySheet* sheet)
{
    out = nullptr;
    if (m_DisplayListDepth == 0)
    {
        ErrorString("EndRecordingDisplayList: no display list is being recorded");
        return false;
    }
    const bool replayable = !m_Contexts[1].notReplayable;
    ThreadedDisplayList* list = TakeRecordedList();
    m_Contexts[1].Reset();
    m_DisplayListDepth = 0;
    m_DisplayListRecording = false;
    m_Recording = RecordsOutsideList();
    m_Writer = m_RingWriter;
    m_ActiveStages = m_Contexts[0].activeStages;
    m_StencilRefBits = m_Contexts[0].stencilRefBits;
    CallDisplayList(*list, sheet);
    if (!replayable)
    {
        list->Release();
        return false;
    }
    out = list;
    return true;
}

void GfxDeviceClient::CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet* sheet)
{
    SendDisplayListCall(list, sheet);
    if (list.SetsShaders())
        m_ActiveStages = list.GetActiveStages();
    SetStencilRefBits(list.GetStencilRefBits());
}

void GfxDeviceClient::SendDisplayListCall(ThreadedDisplayList& list, const ShaderPropertySheet* sheet)
{
    const uint64_t valueBytes = list.GetPatches().GetCallBytes();
    if (m_Recording)
    {
        // One reference per pending call; a call recorded into another list is held by that list
        // (which takes one more before each of its own replays), so it is taken once here.
        list.AddRef();
        if (m_DisplayListDepth != 0)
            m_Contexts[1].calledLists.push_back(&list);
        else
            list.HoldCalledLists();
        m_Writer->WriteCommand(kGfxCmd_CallDisplayList);
        m_Writer->WritePointer(&list);
        if (valueBytes != 0 && valueBytes <= 0x7FFFFFFFu)
        {
            // Fetched straight into the stream; a block too large to travel inline goes streamed.
            if (void* at = m_Writer->ReserveDataBlock(uint32_t(valueBytes)))
                list.FetchValues(sheet, GetBuiltinParamValues(), static_cast<uint8_t*>(at));
            else
            {
                dynamic_array<uint8_t> values(kMemTempAlloc);
                values.resize_uninitialized(size_t(valueBytes));
                list.FetchValues(sheet, GetBuiltinParamValues(), values.data());
                m_Writer->WriteDataBlock(values.data(), uint32_t(valueBytes), false);
            }
        }
        m_Writer->Publish();
    }
    else
    {
        list.PatchInPlace(sheet, GetBuiltinParamValues());
        list.HoldCalledLists();
        m_Worker->RunDisplayList(list);
    }
}

void GfxDeviceClient::SetStencilRefBits(int value)
{
    m_StencilRefBits = value;
    m_Contexts[m_DisplayListDepth != 0 ? 1 : 0].stencilRefBits = value;
}

GfxDeviceClient::RecordingPause::RecordingPause(GfxDeviceClient& client) : m_Client(client), m_Paused(client.m_DisplayListDepth != 0)
{
    if (!m_Paused)
        return;
    // The list will give no list: what it recorded so far takes effect now, in its place before
    // the operation, and the rest when the recording ends.
    // Its values are those of the moment: nothing to patch.
    m_Client.m_Contexts[1].notReplayable = true;
    m_Client.m_Contexts[1].patches.Clear();
    ThreadedDisplayList* recorded = m_Client.TakeRecordedList();
    m_Client.m_Writer = m_Client.m_RingWriter;
    m_Client.m_Recording = m_Client.RecordsOutsideList();
    m_Client.m_DisplayListDepth = 0;
    m_Client.SendDisplayListCall(*recorded, nullptr);
    recorded->Release();
}

GfxDeviceClient::RecordingPause::~RecordingPause()
{
    if (!m_Paused)
        return;
    // The operation may have changed what the real device holds: the mirrors follow it again.
    if (!m_Client.m_Recording)
    {
        const DirectCall direct(m_Client);
        m_Client.TakeRealTransforms();
        m_Client.TakeRealTargets();
    }
    m_Client.m_DisplayListDepth = 1;
    m_Client.m_Writer = m_Client.m_RecordingWriter;
    m_Client.m_Recording = true;
}
