// The video read-buffer pool against labelled allocation: a private-scheme read takes a 2 MiB
// buffer, fills a little of it and gives it back, as each chunk of a clip's answer does. The
// pool hands the same buffer out again; the anchor asks the memory manager each time.
//
// The frame pull against libavcodec's own decode: 30 pictures of a 1280 x 720 clip pulled as BGRA
// pixel buffers through the media loader's video output while its clock steps a frame at a time,
// against the same pictures decoded and converted by libswscale in one plain loop. Both start
// each repetition from the clip's first picture.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include "Classes/Zelko/AVFoundationMediaLoader.h"
#include "Classes/Zelko/AVFoundationVideoPlayback.h"
#include "Classes/Zelko/VideoReadBufferPool.h"
#include "Platform/Media/MediaTimeSource.h"
#include "Platform/Media/NSURL.h"
#include "Platform/Media/Tests/MediaTestClip.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Thread.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace
{
// 2 << 20 is 2,097,152 bytes. Both buffer benchmarks use this one size, so their times compare
// like with like.
const size_t kReadBytes = size_t(2) << 20;

// ratio-target: VideoReadBufferPool <= 0.5
void BM_VideoReadBufferPool_Ours(benchmark::State& state)
{
    for (auto _ : state)
    {
        uint8_t* buffer = static_cast<uint8_t*>(VideoReadBufferPool::Allocate(kReadBytes));
        // Writing the first and the last byte, index 2,097,151, touches both ends of the block,
        // while the pages between them stay out of the measured work.
        buffer[0] = 1;
        buffer[kReadBytes - 1] = 2;
        benchmark::DoNotOptimize(buffer);
        VideoReadBufferPool::Release(buffer, kReadBytes);
    }
    // The timed region ends with the loop, so tearing the pool down is not part of the result.
    VideoReadBufferPool::Destroy();
}
BENCHMARK(BM_VideoReadBufferPool_Ours);

void BM_VideoReadBufferPool_Anchor(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Size and alignment match the pool's, which leaves the source of the block as the
        // difference between the two benchmarks.
        uint8_t* buffer = static_cast<uint8_t*>(MallocWithLabel(kReadBytes, VideoReadBufferPool::kAlignment, kMemVideo, kAllocateOptionNone, __FILE__, __LINE__));
        buffer[0] = 1;
        buffer[kReadBytes - 1] = 2;
        benchmark::DoNotOptimize(buffer);
        FreeWithLabel(buffer, kMemVideo);
    }
}
BENCHMARK(BM_VideoReadBufferPool_Anchor);

// This is both the length of the clip and the number of pictures each repetition must produce. At
// 30 pictures a second the clip lasts one second.
const int kPulledFrames = 30;
const int kClipRate = 30;

// The 1280 x 720 clip, made once for the program in a folder of its own.
const std::string& FramePullClip()
{
    // The static's initialiser runs on the first call only, and its result is kept even when
    // writing fails. An empty path therefore means failure for the rest of the run, and callers
    // test for it. The process id in the folder name keeps simultaneous runs apart.
    static const std::string path = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("video-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        mediasw::TestClipDescription clip;
        clip.width = 1280;
        clip.height = 720;
        clip.frameRate = kClipRate;
        clip.frameCount = kPulledFrames;
        clip.withAudio = false;
        const std::string file = (folder / "pull.mkv").string();
        std::string error;
        if (!mediasw::WriteTestClip(clip, file, &error))
            return std::string();
        return file;
    }();
    return path;
}

// Removes the whole folder, not just the clip, so it must run after the last benchmark that reads
// the file.
void RemoveFramePullClip()
{
    if (!FramePullClip().empty())
        std::filesystem::remove_all(std::filesystem::path(FramePullClip()).parent_path());
}

// ratio-target: VideoFramePull <= 1.2
void BM_VideoFramePull_Ours(benchmark::State& state)
{
    SetCurrentThreadAsMainThread();
    const std::shared_ptr<mediasw::ManualMediaTimeSource> clock = std::make_shared<mediasw::ManualMediaTimeSource>();
    // The manual clock is installed before the playback exists and taken away only after the inner
    // scope has destroyed it, so the playback never outlives its time source.
    mediasw::SetMediaTimeSource(clock);
    {
        AVFoundationVideoPlayback playback;
        AVFoundationMediaLoader& loader = playback.GetLoader();
        // Drives the playback by repeated updates until the condition holds or 30 seconds pass.
        // The condition is read once more at the end, so one that comes true right at the deadline
        // still counts.
        const auto pumpUntil = [&playback](const auto& done) {
            const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!done() && std::chrono::steady_clock::now() < deadline)
            {
                playback.Update();
                std::this_thread::yield();
            }
            return done();
        };
        if (FramePullClip().empty() || !loader.Open(mediasw::NSURL::fileURLWithPath(FramePullClip())) || !pumpUntil([&loader] { return loader.IsReady(); }))
            state.SkipWithError("the clip does not open");
        loader.Play();
        int pulled = 0;
        for (auto _ : state)
        {
            loader.SeekTo(mediasw::kCMTimeZero);
            pumpUntil([&loader] { return !mediasw::CMTimeIsValid(loader.GetPendingSeekTime()); });
            // Half a picture is about 16.7 ms. With the 29 full steps that follow, the clock
            // advances 29.5 / 30 = 0.983 s in a repetition, short of the clip's one second.
            clock->Advance(0.5 / kClipRate);
            pulled = 0;
            for (int frame = 0; frame < kPulledFrames; ++frame)
            {
                // Mid-picture, and never past the last one: the clip must not reach its end.
                if (frame > 0)
                    clock->Advance(1.0 / kClipRate);
                mediasw::CMTime time = loader.GetCurrentTime();
                const mediasw::CVPixelBufferRef pixels = loader.CopyPixelBufferForItemTime(&time);
                pulled += pixels ? 1 : 0;
                benchmark::DoNotOptimize(pixels.get());
            }
        }
        // The count restarts in each repetition, so this judges the last one.
        if (pulled != kPulledFrames)
            state.SkipWithError("the output did not hand out every picture");
    }
    mediasw::SetMediaTimeSource(nullptr);
}
BENCHMARK(BM_VideoFramePull_Ours)->Unit(benchmark::kMillisecond);

void BM_VideoFramePull_Anchor(benchmark::State& state)
{
    AVFormatContext* format = nullptr;
    // A failed avformat_open_input leaves the pointer null, and avformat_close_input accepts that,
    // so one exit path serves all three failures.
    if (FramePullClip().empty() || avformat_open_input(&format, FramePullClip().c_str(), nullptr, nullptr) < 0 || avformat_find_stream_info(format, nullptr) < 0)
    {
        state.SkipWithError("the clip does not open");
        avformat_close_input(&format);
        return;
    }
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scale = nullptr;
    std::vector<uint8_t> bgra;
    int converted = 0;
    for (auto _ : state)
    {
        av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD);
        // Besides dropping pictures left from the previous repetition, the flush takes the decoder
        // out of the drained state. Without it, a decoder that had reached its end would keep
        // reporting end of file.
        avcodec_flush_buffers(codec);
        converted = 0;
        bool draining = false;
        while (converted < kPulledFrames)
        {
            // The decoder is asked for a picture before it is fed, because a packet need not yield
            // one at once and pictures can be held back.
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0)
            {
                // The cached context is reused while size and format stay the same, so the scaler
                // is set up once rather than per picture.
                scale = sws_getCachedContext(scale, frame->width, frame->height, AVPixelFormat(frame->format), frame->width, frame->height, AV_PIX_FMT_BGRA,
                                             SWS_BICUBIC, nullptr, nullptr, nullptr);
                // For 1280 x 720 this is 3,686,400 bytes in tightly packed rows of 5,120. Later
                // calls with the same size allocate nothing.
                bgra.resize(size_t(frame->width) * size_t(frame->height) * 4);
                uint8_t* planes[1] = { bgra.data() };
                const int strides[1] = { frame->width * 4 };
                sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
                benchmark::DoNotOptimize(bgra.data());
                av_frame_unref(frame);
                ++converted;
                continue;
            }
            // Only a request for more input, made before draining began, continues the loop. End
            // of file or a decoding error leaves it with the count short.
            if (received != AVERROR(EAGAIN) || draining)
                break;
            if (av_read_frame(format, packet) < 0)
            {
                // The null packet tells the decoder that no input follows, so it releases the
                // pictures it still holds. The flag stops further reading.
                draining = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            // Each packet read carries a reference that must be dropped, including packets of
            // other streams. The decoder keeps its own reference to what it was sent.
            av_packet_unref(packet);
        }
    }
    if (converted != kPulledFrames)
        state.SkipWithError("the clip did not decode to every picture");
    // The scaler is still null if no picture was decoded, which sws_freeContext accepts.
    sws_freeContext(scale);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
}
BENCHMARK(BM_VideoFramePull_Anchor)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both frame benchmarks share the clip, so it goes only after all of them have run.
    RemoveFramePullClip();
    return 0;
}
