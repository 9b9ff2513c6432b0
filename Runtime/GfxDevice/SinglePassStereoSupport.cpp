#include "Runtime/GfxDevice/SinglePassStereoSupport.h"

DefaultGfxDeviceImpl& DefaultGfxDeviceImpl::Shared()
{
    static DefaultGfxDeviceImpl s_Shared;
    return s_Shared;
}

void SinglePassStereoSupport::Init(ISinglePassStereoImpl* impl)
{
    if (impl != nullptr)
        m_Impl = impl;
    m_CurrentEye = kStereoEyeBoth;
    m_BothEyesInstanced = true;
}

void SinglePassStereoSupport::ChangeMode(int previous, int mode, const GfxDisplayRect& deviceViewport)
{
    if (mode == kSinglePassStereoSideBySide)
    {
        m_Impl->ApplyViewport(m_EyeViewports[0]);
        m_CurrentEye = 0;
    }
    else if (mode != kSinglePassStereoNone)
        m_CurrentEye = 0;
    else
    {
        if (previous == kSinglePassStereoSideBySide)
            m_Impl->ApplyViewport(deviceViewport);
        m_CurrentEye = kStereoEyeBoth;
    }
}

void SinglePassStereoSupport::SetEyeViewport(int eye, const GfxDisplayRect& rect, bool storeOnly, int mode)
{
    if (eye != 0 && eye != 1)
        return;
    m_EyeViewports[eye] = rect;
    if (!storeOnly && mode == kSinglePassStereoSideBySide && eye == m_CurrentEye)
        m_Impl->ApplyViewport(rect);
}

void SinglePassStereoSupport::SetEyeScissorRects(const GfxDisplayRect rects[2])
{
    m_Impl->ApplyScissorEnable();
    m_EyeScissorRects[0] = rects[0];
    m_EyeScissorRects[1] = rects[1];
    if (m_CurrentEye == 0 || m_CurrentEye == 1)
        m_Impl->ApplyScissorRect(m_EyeScissorRects[m_CurrentEye]);
}

void SinglePassStereoSupport::PrepareStereoDraw(int mode, int eyeMask, bool scissorEnabled)
{
    const bool layered = mode == kSinglePassStereoInstancing || mode == kSinglePassStereoMultiview;
    if (layered && IsSingleEyeMask(eyeMask))
    {
        m_BothEyesInstanced = eyeMask != 1;
        if (eyeMask == 2)
        {
            m_Impl->ApplyViewport(m_EyeViewports[1]);
            if (scissorEnabled)
                m_Impl->ApplyScissorRect(m_EyeScissorRects[1]);
        }
    }
    m_Impl->SetActiveEye(m_CurrentEye, false);
}

void SinglePassStereoSupport::DrawBuffersStereo(int mode, int eyeMask, bool scissorEnabled, const StereoDrawArguments& draw)
{
    if (mode > kSinglePassStereoMultiview || mode < kSinglePassStereoNone)
        return;
    if (mode == kSinglePassStereoSideBySide)
    {
        const int currentBit = m_CurrentEye == 1 ? 2 : 1;
        if ((eyeMask & currentBit) != 0)
            m_Impl->DrawStereo(draw, false);
        if ((eyeMask & (3 ^ currentBit)) != 0)
        {
            SwitchEye(scissorEnabled);
            m_Impl->DrawStereo(draw, false);
        }
        return;
    }
    m_Impl->DrawStereo(draw, mode == kSinglePassStereoInstancing && m_BothEyesInstanced);
}

void SinglePassStereoSupport::SwitchEye(bool scissorEnabled)
{
    m_CurrentEye = m_CurrentEye == 0 ? 1 : 0;
    m_Impl->ApplyViewport(m_EyeViewports[m_CurrentEye]);
    if (scissorEnabled)
        m_Impl->ApplyScissorRect(m_EyeScissorRects[m_CurrentEye]);
    m_Impl->SetActiveEye(m_CurrentEye, true);
}

void SinglePassStereoSupport::RestoreStereoAfterDraw(int mode, int eyeMask, bool scissorEnabled)
{
    const bool layered = mode == kSinglePassStereoInstancing || mode == kSinglePassStereoMultiview;
    if (!layered || !IsSingleEyeMask(eyeMask))
        return;
    m_BothEyesInstanced = true;
    if (eyeMask == 2)
    {
        m_Impl->ApplyViewport(m_EyeViewports[0]);
        if (scissorEnabled)
            m_Impl->ApplyScissorRect(m_EyeScissorRects[0]);
    }
}
