#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/GIKit/GIKit.h"

// An output texture of the kit's tests: its updater holds one kit format and writes rows pitch
// bytes apart from the address on (null: nothing written). Both live on the test's stack.
class BufferUpdater : public gikit::Enlighten::IGpuTextureUpdater
{
public:
    BufferUpdater(int32_t format, void* address, int32_t pitch) : m_Format(format), m_Address(address), m_Pitch(pitch) {}
    void Release() override {}
    void* GetTextureAddress() override { return m_Address; }
    int32_t GetRowPitch() override { return m_Pitch; }
    void* GetNativeTexture() override { return nullptr; }
    bool IsReadyForUpdate() override { return true; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void MarkDirty() override {}
    void ClearDirty() override {}
    bool IsFormat(int32_t format) override { return format == m_Format; }

private:
    int32_t m_Format;
    void* m_Address;
    int32_t m_Pitch;
};

class BufferTexture : public gikit::Enlighten::IGpuTexture
{
public:
    explicit BufferTexture(gikit::Enlighten::IGpuTextureUpdater* updater) : m_Updater(updater) {}
    void Release() override {}
    gikit::Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    gikit::Enlighten::IGpuTextureUpdater* m_Updater;
};

// The kit's tests: the kit's reports ("severity message") and console lines kept for the test and
// dropped again afterwards, every kit object released by the end, and the records of one system
// (two points, a 4 x 2 output) and one probe set (two probes) to build on.
class GIKitFacade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Reports.clear();
        s_Lines.clear();
        gikit::Geo::GeoInstallErrorHandler([](int32_t severity, const char* message) {
            s_Reports.push_back(std::to_string(severity) + " " + message);
        });
        gikit::Geo::GeoInstallPrintHandler([](const char* text) { s_Lines.push_back(text); });

        m_Points.assign(4 + 2 * 24, 0);
        const uint32_t count = 2;
        std::memcpy(m_Points.data(), &count, 4);
        gikit::Enlighten::InitialiseInputWorkspace(&m_Workspace);
        m_Workspace.m_SystemId = gikit::Geo::GeoGuid{1, 2};
        m_Workspace.m_Blocks[0] = gikit::Enlighten::DataBlock{m_Points.data(), int32_t(m_Points.size()), 0, 5};
        gikit::Enlighten::InitialiseRadSystemCore(&m_Core);
        m_Core.m_SystemId = m_Workspace.m_SystemId;
        m_Core.m_OutputWidth = 4;
        m_Core.m_OutputHeight = 2;
        gikit::Enlighten::InitialiseRadProbeSetCore(&m_ProbeCore);
        m_ProbeCore.m_ProbeSetId = gikit::Geo::GeoGuid{3, 4};
        m_ProbeCore.m_NumProbes = 2;
    }
    void TearDown() override
    {
        gikit::Geo::GeoInstallErrorHandler(nullptr);
        gikit::Geo::GeoInstallPrintHandler(nullptr);
        EXPECT_EQ(0, gikit::Geo::GeoGetLiveObjectCount());
    }

    // Written by the handlers on whichever thread reports; read once that thread is done.
    static inline std::vector<std::string> s_Reports;
    static inline std::vector<std::string> s_Lines;
    std::vector<uint8_t> m_Points;
    gikit::Enlighten::InputWorkspace m_Workspace;
    gikit::Enlighten::RadSystemCore m_Core;
    gikit::Enlighten::RadProbeSetCore m_ProbeCore;
};
