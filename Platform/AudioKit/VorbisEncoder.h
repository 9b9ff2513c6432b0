#pragma once
// Encodes interleaved float samples as one Ogg Vorbis stream with vorbisenc, at a VBR quality and
// an Ogg serial number the caller chooses, so that the same samples, quality and serial give the
// same bytes on every run. Used by the data builder for compressed clips and by the tests that
// make their Ogg files at test time; the engine itself only decodes. Plain function; any thread.
#include <cstdint>
#include <string>
#include <vector>

namespace audiokit
{
// False, with error saying why, when vorbisenc refuses the channels, rate or quality.
bool EncodeVorbis(const float* samples, uint32_t frames, int channels, int rate, float quality, int serial, std::vector<uint8_t>& out,
                  std::string& error);
} // namespace audiokit
