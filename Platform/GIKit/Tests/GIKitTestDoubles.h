#pragma once
#include <cstdint>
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
