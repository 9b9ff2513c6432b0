#pragma once
// A clip's samples read from the sound-bank container (Platform/AudioKit/SoundBank.h) at the byte
// range of a resource file that the clip's m_Resource names, through the engine's file layer. The
// range must lie inside the file and the header check out before anything is allocated for the
// samples. Plain functions, no shared state; any thread.
#include <cstddef>
#include <cstdint>
#include "Platform/AudioKit/SoundBank.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct StreamedResource;

// The container's format belongs to the audio kit; the engine reads it through the kit's parser.
using audiokit::AppendSoundBank;
using audiokit::AppendSoundBankVorbis;
using audiokit::kSoundBankHeaderSize;
using audiokit::kSoundBankMaxChannels;
using audiokit::kSoundBankPCM16;
using audiokit::kSoundBankVorbis;
using audiokit::ParseSoundBankHeader;
using audiokit::SoundBankInfo;
using audiokit::SoundBankSize;
using audiokit::SoundBankVorbisSize;

// Reads the container at the resource's byte range through the engine's file wrapper: the header,
// then, once it and the range check out, the samples (frame count times channels values). False,
// with error saying why and samples left empty, when the resource names no file, the file can't be
// opened, the range does not lie in it, the header is damaged, the container holds Vorbis data (a
// Vorbis clip is decoded through the audio kit) or the data is cut short.
bool ReadSoundBank(const StreamedResource& resource, SoundBankInfo& info, dynamic_array<int16_t>& samples, core::string& error);
