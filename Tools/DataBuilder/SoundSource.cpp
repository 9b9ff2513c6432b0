/*
 * Turns the JSON description of a sound into container bytes in a resource file and the stored
 * fields of a clip. WriteSoundClip reads the options, makes the samples, encodes them if Vorbis is
 * asked for, reserves a range of the resource and fills it, then adds the fields that point at
 * that range. Sounds have one channel throughout, so sample count and frame count are the same
 * number. The functions keep no state between calls and report refusals through error.
 */
#include "Tools/DataBuilder/SoundSource.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/SoundBank.h"
#include <cstring>
#include <string>
#include <vector>
#include "Modules/JSON/JSONDocument.h"
#include "Platform/AudioKit/VorbisDecoder.h"
#include "Platform/AudioKit/VorbisEncoder.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Tools/DataBuilder/GeneratedAssets.h"
#include "Tools/DataBuilder/ResourceFile.h"

namespace
{
// One VBR quality for every compressed sound (about 100 kbit/s for mono at 44.1 kHz).
constexpr float kVorbisQuality = 0.7f;

// The "compression" of a description: false, with error, for anything but "pcm" and "vorbis".
bool ReadCompression(const JSONValue& description, bool& vorbis, core::string& error)
{
    // Set before any return, so a description without the member means PCM.
    vorbis = false;
    if (!description.HasMember("compression"))
        return true;
    const JSONValue& value = description["compression"];
    if (value.IsString() && strcmp(value.GetString(), "pcm") == 0)
        return true;
    if (value.IsString() && strcmp(value.GetString(), "vorbis") == 0)
    {
        vorbis = true;
        return true;
    }
    error = "\"compression\" is \"pcm\" or \"vorbis\"";
    return false;
}

// How the clip is loaded: "load" ("decompress", "compressed", "streaming"; by default decompressed
// for PCM and kept compressed for Vorbis), "preload" (true) and "background" (false). False, with
// error, for any other value.
struct LoadOptions
{
    int loadType = SampleClip::kDecompressOnLoad;
    bool preload = true;
    bool background = false;
};

// Needs the result of ReadCompression, because the default load type depends on vorbis. Members
// that are absent keep their defaults; "load" may override the default for either compression.
bool ReadLoadOptions(const JSONValue& description, bool vorbis, LoadOptions& options, core::string& error)
{
    options.loadType = vorbis ? SampleClip::kCompressedInMemory : SampleClip::kDecompressOnLoad;
    if (description.HasMember("load"))
    {
        const JSONValue& value = description["load"];
        const struct
        {
            const char* name;
            int loadType;
        } kLoadTypes[] = {{"decompress", SampleClip::kDecompressOnLoad},
                          {"compressed", SampleClip::kCompressedInMemory},
                          {"streaming", SampleClip::kStreaming}};
        // A value that is not a string matches no entry, so it is refused with the same message as
        // an unknown name.
        bool known = false;
        for (const auto& entry : kLoadTypes)
            if (value.IsString() && strcmp(value.GetString(), entry.name) == 0)
            {
                options.loadType = entry.loadType;
                known = true;
            }
        if (!known)
        {
            error = "\"load\" is \"decompress\", \"compressed\" or \"streaming\"";
            return false;
        }
    }
    // Pairs each key with the option it sets, so both flags share one check; numbers such as 0 or
    // 1 are refused, as only JSON booleans pass.
    const struct
    {
        const char* key;
        bool* flag;
    } kFlags[] = {{"preload", &options.preload}, {"background", &options.background}};
    for (const auto& entry : kFlags)
    {
        if (!description.HasMember(entry.key))
            continue;
        const JSONValue& value = description[entry.key];
        if (!value.IsBool())
        {
            error = Format("\"%s\" is true or false", entry.key);
            return false;
        }
        *entry.flag = value.GetBool();
    }
    return true;
}

// The sound as one Ogg Vorbis stream, checked by decoding it with the kit's decoder: its channels,
// rate and length must be the sound's own.
bool EncodeSound(const GeneratedSound& sound, const core::string& sourcePath, std::vector<uint8_t>& ogg, core::string& error)
{
    // The encoder takes floats: dividing by 32768 maps -32768 to -1.0 and 16384 to 0.5, and the
    // largest sample, 32767, stays just below 1.0.
    std::vector<float> samples(sound.samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(sound.samples[i]) / 32768.0f;
    std::string problem;
    if (!audiokit::EncodeVorbis(samples.data(), uint32_t(samples.size()), 1, sound.rate, kVorbisQuality, VorbisSerialOf(sourcePath), ogg,
                                problem))
    {
        error = problem.c_str();
        return false;
    }
    // Decoding what was just encoded makes a bad stream fail the build here and not in the player.
    // The length matters because the clip's fields are later computed from the source samples, not
    // from the stream.
    audiokit::VorbisDecoder decoder;
    char reason[256];
    if (!decoder.Open(ogg.data(), ogg.size(), reason, sizeof(reason)))
    {
        error = Format("its Vorbis stream does not decode: %s", reason);
        return false;
    }
    if (decoder.Channels() != 1 || decoder.Rate() != uint32_t(sound.rate) || decoder.Frames() != uint32_t(sound.samples.size()))
    {
        error = Format("its Vorbis stream decodes to %u frames of %d channels at %u Hz, not its %zu frames of 1 channel at %d Hz",
                       decoder.Frames(), decoder.Channels(), decoder.Rate(), size_t(sound.samples.size()), sound.rate);
        return false;
    }
    return true;
}
} // namespace

// The hash starts from the FNV offset basis and wraps modulo 2^32. The same path gives the same
// number on each build, while a renamed source changes the encoded bytes. The result may be
// negative: an empty path gives -2128831035.
int VorbisSerialOf(const core::string& sourcePath)
{
    uint32_t hash = 2166136261u;
    // The cast to uint8_t matters where char is signed: a byte above 127 would otherwise extend
    // its sign into the upper bits and change the hash.
    for (const char c : sourcePath)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    return int(hash);
}

// The steps that can fail come before the first AddMember, so fields is untouched when false is
// returned. The options are read before MakeSound, so a wrong option is reported before any
// samples are made.
bool WriteSoundClip(const JSONValue& description, const core::string& sourcePath, const core::string& resourceFile,
                    dynamic_array<uint8_t>& resource, JSONValue& fields, JSONAllocator& allocator, core::string& error)
{
    GeneratedSound sound;
    bool vorbis = false;
    LoadOptions load;
    if (!ReadCompression(description, vorbis, error) || !ReadLoadOptions(description, vorbis, load, error) || !MakeSound(description, sound, error))
        return false;
    // Stays empty for PCM, whose samples are written straight from sound.
    std::vector<uint8_t> ogg;
    if (vorbis && !EncodeSound(sound, sourcePath, ogg, error))
        return false;
    SoundBankInfo info;
    info.format = vorbis ? kSoundBankVorbis : kSoundBankPCM16;
    info.channels = 1;
    info.frequency = uint32_t(sound.rate);
    info.frameCount = uint32_t(sound.samples.size());
    // The size must be known before the range is reserved, and for Vorbis it depends on the
    // encoded length, so encoding comes first. The same size is stored in the clip below and must
    // match what the append call writes.
    const uint64_t size = vorbis ? SoundBankVorbisSize(ogg.size()) : SoundBankSize(info);
    size_t offset = 0;
    if (!ReserveResourceRange(resource, size, resourceFile, offset, error))
        return false;
    // resource.data() is taken after the reservation, because growing the array may move its
    // bytes.
    if (vorbis)
        AppendSoundBankVorbis(info, ogg.data(), ogg.size(), resource.data() + offset);
    else
        AppendSoundBank(info, sound.samples.data(), resource.data() + offset);

    fields.AddMember("m_LoadType", JSONValue(load.loadType), allocator);
    fields.AddMember("m_Channels", JSONValue(int(info.channels)), allocator);
    fields.AddMember("m_Frequency", JSONValue(sound.rate), allocator);
    // Stored as 16 for both forms, Vorbis included.
    fields.AddMember("m_BitsPerSample", JSONValue(16), allocator);
    // Seconds, rounded to float precision before being widened for JSON: 22050 frames at 44100 Hz
    // give 0.5. The division is done in double, so it doesn't truncate as integers would.
    fields.AddMember("m_Length", JSONValue(double(float(double(info.frameCount) / sound.rate))), allocator);
    fields.AddMember("m_PreloadAudioData", JSONValue(load.preload), allocator);
    // Written only when true; otherwise the member is absent from the fields.
    if (load.background)
        fields.AddMember("m_LoadInBackground", JSONValue(true), allocator);
    // Names the container's bytes by file, offset and size. The file name is copied into the
    // allocator, so the fields don't depend on resourceFile staying alive.
    JSONValue range(rapidjson::kObjectType);
    range.AddMember("m_Source", JSONValue(resourceFile.c_str(), allocator), allocator);
    range.AddMember("m_Offset", JSONValue(uint64_t(offset)), allocator);
    range.AddMember("m_Size", JSONValue(size), allocator);
    // AddMember moves range and leaves it null, so its members have to be added before this.
    fields.AddMember("m_Resource", range, allocator);
    fields.AddMember("m_CompressionFormat", JSONValue(int(vorbis ? SampleClip::kCompressionVorbis : SampleClip::kCompressionPCM)), allocator);
    return true;
}
