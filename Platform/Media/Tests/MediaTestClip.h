#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mediasw
{
class CVPixelBuffer;

// Short clips the tests make at test time with FFmpeg's own encoders: a generated picture per
// frame (colour blocks that move with the frame and the frame number in bits along the top) in
// MPEG-4 part 2, with an optional sine tone that starts at a given time, in PCM for Matroska or
// AAC for MP4. What a clip should show is computable from its description alone, so a test can
// compare a decoded frame with TestClipPicture and trust no stored reference.
struct TestClipDescription
{
    enum Container { kMatroska, kMP4 };
    Container container = kMatroska;
    int width = 64;
    int height = 48;
    int frameRate = 10;
    int frameCount = 10;
    bool withAudio = true;
    int sampleRate = 48000;
    int channelCount = 1;
    double toneHz = 1000.0;
    double toneStartSeconds = 0.0; // silence before it
    double toneAmplitude = 0.5;
};

// The BGRA picture of a frame, width * height * 4 bytes, rows top first.
std::vector<uint8_t> TestClipPicture(const TestClipDescription& clip, int frameIndex);
// The tone's sample of one channel at a sample index (0 before the tone starts).
float TestClipToneSample(const TestClipDescription& clip, int64_t sampleIndex);
// Encodes the clip into a file; false with a message in error when FFmpeg refuses.
bool WriteTestClip(const TestClipDescription& clip, const std::string& path, std::string* error);
// libavcodec's own decode of the clip's video frames to BGRA in presentation order, for tests'
// tolerances; false with a message when the file does not decode.
bool DecodeTestClipPictures(const std::string& path, std::vector<std::vector<uint8_t>>* pictures, std::string* error);
// The largest channel difference between a pixel buffer and a tightly packed BGRA picture of its
// size, and the index of the first of the pictures it equals within the tolerance (-1 for none).
int LargestPictureDifference(const CVPixelBuffer& pixels, const std::vector<uint8_t>& picture);
int MatchingPictureIndex(const CVPixelBuffer& pixels, const std::vector<std::vector<uint8_t>>& pictures, int tolerance);
}
