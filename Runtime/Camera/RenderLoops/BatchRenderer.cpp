#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"

BatchRenderer::BatchRenderer(void* callerData, RenderNodeQueue& nodes, bool dynamicBatchingAllowed, bool instancingAllowed, bool batchingDisabled)
    : m_Builtins(GetGfxDevice().GetBuiltinParamValues()), m_Device(GetGfxDevice()), m_BatchSheet(kMemTempAlloc), m_Pending(kMemTempAlloc),
      m_DynamicBatchingAllowed(dynamicBatchingAllowed ? 1 : 0),
      m_InstancingEnabled(instancingAllowed && !batchingDisabled && (GetInstancingOptions() & kInstancingAvailable) != 0 ? 1 : 0),
      m_BatchingDisabled(batchingDisabled ? 1 : 0), m_CallerData(callerData), m_Nodes(nodes)
{
    m_Pending.reserve(kReservedRecords);
}

BatchRenderer::~BatchRenderer() = default;

int BatchRenderer::ApplyPass(ShaderContext&, const SharedMaterialData&, Tessik::Pass&, Shader*, int, uint32_t, bool, bool, GrabSet*,
                             Tessik::SubProgramSet*)
{
    return m_PassResult;
}

int BatchRenderer::ApplyPassAndDraw(ShaderContext&, const SharedMaterialData&, Tessik::Pass&, Shader*, int, uint32_t, uint32_t, int32_t, GrabSet*,
                                    Tessik::SubProgramSet*)
{
    return m_PassResult;
}

void BatchRenderer::AddDraw(uint32_t, int32_t)
{
}

void BatchRenderer::Flush()
{
    m_Pending.clear();
    m_PendingDrawCount = 0;
}

void BatchRenderer::SetBatchProperty(FastPropertyName, const Vector4f&, uint32_t)
{
}

void BatchRenderer::SetWorldTransformParamsSign(float)
{
}

bool BatchRenderer::BreaksBatch(uint32_t, int32_t) const
{
    return true;
}

const InstancingProps* BatchRenderer::GetInstancingLayout() const
{
    return m_Layout.GetMaxInstances() < 0 ? nullptr : &m_Layout;
}
