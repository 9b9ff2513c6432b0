#include "Tools/DataBuilder/SoundSource.h"
#include "Modules/Audio/AudioClip.h"
#include "Modules/Audio/SoundBank.h"
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Tools/DataBuilder/GeneratedAssets.h"

namespace
{
constexpr size_t kContainerAlignment = 16;
// The archive holds a resource file whole in memory while it is written: keep it modest.
constexpr uint64_t kMaxResourceFileSize = uint64_t(1) << 30;
}

core::string SoundResourceFileName(const core::string& dataFile)
{
    return dataFile + ".resS";
}

bool WriteSoundClip(const JSONValue& description, const core::string& resourceFile, dynamic_array<uint8_t>& resource, JSONValue& fields,
                    JSONAllocator& allocator, core::string& error)
{
    GeneratedSound sound;
    if (!MakeSound(description, sound, error))
        return false;
    SoundBankInfo info;
    info.format = kSoundBankPCM16;
    info.channels = 1;
    info.frequency = uint32_t(sound.rate);
    info.frameCount = uint32_t(sound.samples.size());
    const uint64_t size = SoundBankSize(info);
    const size_t offset = (resource.size() + kContainerAlignment - 1) / kContainerAlignment * kContainerAlignment;
    if (offset + size > kMaxResourceFileSize)
    {
        error = Format("%s would grow past %llu bytes", resourceFile.c_str(), (unsigned long long)kMaxResourceFileSize);
        return false;
    }
    resource.resize_initialized(offset + size_t(size), 0);
    AppendSoundBank(info, sound.samples.data(), resource.data() + offset);

    fields.AddMember("m_LoadType", JSONValue(int(SampleClip::kDecompressOnLoad)), allocator);
    fields.AddMember("m_Channels", JSONValue(int(info.channels)), allocator);
    fields.AddMember("m_Frequency", JSONValue(sound.rate), allocator);
    fields.AddMember("m_BitsPerSample", JSONValue(16), allocator);
    fields.AddMember("m_Length", JSONValue(double(float(double(info.frameCount) / sound.rate))), allocator);
    fields.AddMember("m_PreloadAudioData", JSONValue(true), allocator);
    JSONValue range(rapidjson::kObjectType);
    range.AddMember("m_Source", JSONValue(resourceFile.c_str(), allocator), allocator);
    range.AddMember("m_Offset", JSONValue(uint64_t(offset)), allocator);
    range.AddMember("m_Size", JSONValue(size), allocator);
    fields.AddMember("m_Resource", range, allocator);
    fields.AddMember("m_CompressionFormat", JSONValue(int(SampleClip::kCompressionPCM)), allocator);
    return true;
}
