/*
 * Tests URL parsing and the loading of asset keys against clips written to a temporary folder or
 * served over loopback HTTP. Most tests make a clip, wrap its path or address in a URL, load keys
 * through LoadKeys, and then compare each key's status with what the asset's getters return.
 * LoadKeys blocks until the completion has run, so the checks after it see settled states. The
 * clips' sizes, rates and lengths are known, which lets the tests compare measured values with
 * numbers.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <unistd.h>
#include "Platform/Media/AVURLAsset.h"
#include "Platform/Media/MediaDispatchQueue.h"
#include "Platform/Media/Tests/MediaTestClip.h"
#include "Runtime/Misc/Tests/Support/LoopbackPeer.h"

using namespace mediasw;

namespace
{
// A folder of its own for the clips of one test, removed with the fixture.
class MediaLayerAsset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        m_Folder = std::filesystem::temp_directory_path() / ("media-asset-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }

    std::string Clip(const char* name, const TestClipDescription& clip)
    {
        const std::string path = (m_Folder / name).string();
        std::string error;
        // A clip that could not be written is reported here with its reason, before the asset
        // checks fail because of it.
        EXPECT_TRUE(WriteTestClip(clip, path, &error)) << error;
        return path;
    }
    std::string File(const char* name, const std::string& bytes)
    {
        const std::string path = (m_Folder / name).string();
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path m_Folder;
};

const std::vector<std::string> kFileKeys = { "tracks", "playable", "duration" };

// Loads the keys and waits for the completion, which must come on the layer's loading queue.
void LoadKeys(AVURLAsset& asset, const std::vector<std::string>& keys)
{
    // The promise lives on this stack frame and is captured by reference, so the wait below also
    // keeps it alive until the completion has set it. The queue is checked inside the completion,
    // but the expectation runs on the test's thread.
    std::promise<bool> done;
    asset.loadValuesAsynchronouslyForKeys(keys, [&done] { done.set_value(MediaDispatchQueue::LoadingQueue().IsCurrent()); });
    EXPECT_TRUE(done.get_future().get()) << "completion off the loading queue";
}
}

TEST(MediaLayerURL, SchemesHostsAndPathsAreParsed)
{
    struct Case { const char* text; const char* scheme; const char* host; int port; const char* path; bool file; };
    const Case cases[] = {
        { "file:///tmp/a%20b.mkv", "file", "", -1, "/tmp/a b.mkv", true },
        { "FILE:///x", "FILE", "", -1, "/x", true },
        { "HTTPS://127.0.0.1:8443/clip.mp4", "HTTPS", "127.0.0.1", 8443, "/clip.mp4", false },
        { "http://user@localhost/c", "http", "localhost", -1, "/c", false },
        { "zelkovideo://data/0/100", "zelkovideo", "data", -1, "/0/100", false },
        { "/plain/path.mkv", "", "", -1, "/plain/path.mkv", false },
        { "1http://x", "", "", -1, "1http://x", false },
        { "http://h:99999/", "http", "h", -1, "/", false },
    };
    for (const Case& c : cases)
    {
        const std::shared_ptr<NSURL> url = NSURL::URLWithString(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->scheme(), c.scheme) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->port(), c.port) << c.text;
        EXPECT_EQ(url->path(), c.path) << c.text;
        EXPECT_EQ(url->isFileURL(), c.file) << c.text;
        EXPECT_EQ(url->absoluteString(), c.text);
    }
    EXPECT_FALSE(NSURL::URLWithString(""));
    EXPECT_FALSE(NSURL::fileURLWithPath(""));
    EXPECT_EQ(NSURL::fileURLWithPath("/a/b")->absoluteString(), "file:///a/b");
}

TEST_F(MediaLayerAsset, AFileClipLoadsItsKeysWithTracksMeasured)
{
    TestClipDescription clip;
    clip.frameCount = 10;
    clip.frameRate = 10;
    const std::string path = Clip("clip.mkv", clip);
    // A file URL and a bare path without a scheme must load alike.
    for (const std::shared_ptr<NSURL>& url : { NSURL::fileURLWithPath(path), NSURL::URLWithString(path) })
    {
        const std::shared_ptr<AVURLAsset> asset = AVURLAsset::initWithURL(url, { { AVURLAssetPreferPreciseDurationAndTimingKey, true } });
        ASSERT_TRUE(asset);
        EXPECT_TRUE(asset->prefersPreciseDuration());
        // Making the asset starts no load: the key stays unknown until it is asked for.
        EXPECT_EQ(asset->statusOfValueForKey("tracks", nullptr), AVKeyValueStatusUnknown);
        EXPECT_TRUE(asset->tracks().empty()) << "nothing before the key loaded";
        LoadKeys(*asset, kFileKeys);
        for (const std::string& key : kFileKeys)
        {
            // Starts as a stale error to show that a loaded status clears the caller's pointer and
            // does not just leave it alone.
            std::shared_ptr<NSError> error = NSError::Make("stale", 1, "stale");
            EXPECT_EQ(asset->statusOfValueForKey(key, &error), AVKeyValueStatusLoaded) << key;
            EXPECT_FALSE(error) << key;
        }
        EXPECT_TRUE(asset->isPlayable());
        // Ten frames at ten per second last 1.0 second; the tolerance leaves room for the
        // container's rounding and the audio's length.
        EXPECT_NEAR(CMTimeGetSeconds(asset->duration()), 1.0, 0.05);

        const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaTypeVideo);
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(video[0].naturalSize.width, 64.0);
        EXPECT_EQ(video[0].naturalSize.height, 48.0);
        EXPECT_FLOAT_EQ(video[0].nominalFrameRate, 10.0f);
        EXPECT_NEAR(CMTimeGetSeconds(video[0].timeRange.duration), 1.0, 0.05);
        EXPECT_GT(video[0].naturalTimeScale, 0);
        ASSERT_EQ(video[0].formatDescriptions.size(), 1u);
        EXPECT_EQ(video[0].formatDescriptions[0].mediaSubType, MakeFourCharCode('m', 'p', '4', 'v'));
        EXPECT_EQ(video[0].formatDescriptions[0].width, 64);

        const std::vector<AVAssetTrack> audio = asset->tracksWithMediaType(AVMediaTypeAudio);
        ASSERT_EQ(audio.size(), 1u);
        ASSERT_EQ(audio[0].formatDescriptions.size(), 1u);
        EXPECT_EQ(audio[0].formatDescriptions[0].mediaSubType, MakeFourCharCode('l', 'p', 'c', 'm'));
        EXPECT_EQ(audio[0].formatDescriptions[0].channelCount, 1u);
        EXPECT_EQ(audio[0].formatDescriptions[0].sampleRate, 48000.0);
        // One video and one audio track, so the two filtered lists above leave no track out.
        EXPECT_EQ(asset->tracks().size(), 2u);
    }
}

TEST_F(MediaLayerAsset, ClipsThatCannotBeOpenedFailEveryKeyWithAnError)
{
    // A complete MP4 is written first, only so that its opening bytes can be cut out below.
    TestClipDescription clip;
    clip.container = TestClipDescription::kMP4;
    const std::string whole = Clip("whole.mp4", clip);
    std::string bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // One source for each way to fail: no file, bytes of no known format, an MP4 that ends after
    // 64 bytes, a host that is not loopback, and a scheme the layer does not load. All must end
    // the same way for the caller.
    const std::string sources[] = {
        (m_Folder / "missing.mkv").string(),
        File("garbage.mkv", std::string(4096, '\x5a')),
        File("truncated.mp4", bytes.substr(0, 64)),
        "https://media.example.org/clip.mp4", // not a loopback host
        "ftp://127.0.0.1/clip.mp4",
    };
    for (const std::string& source : sources)
    {
        const std::shared_ptr<AVURLAsset> asset = AVURLAsset::initWithURL(NSURL::URLWithString(source), {});
        ASSERT_TRUE(asset);
        LoadKeys(*asset, kFileKeys);
        for (const std::string& key : kFileKeys)
        {
            // Fresh for each key, so an error left by the key before cannot satisfy the check.
            std::shared_ptr<NSError> error;
            EXPECT_EQ(asset->statusOfValueForKey(key, &error), AVKeyValueStatusFailed) << source << " " << key;
            ASSERT_TRUE(error) << source;
            EXPECT_FALSE(error->localizedDescription.empty());
        }
        EXPECT_FALSE(asset->isPlayable()) << source;
        // A failed asset reports an invalid duration, not zero, which could be taken for an empty
        // clip.
        EXPECT_FALSE(CMTimeIsValid(asset->duration())) << source;
        EXPECT_TRUE(asset->tracks().empty()) << source;
    }
    std::shared_ptr<NSError> error;
    const std::shared_ptr<AVURLAsset> web = AVURLAsset::initWithURL(NSURL::URLWithString("http://10.1.2.3/c.mp4"), {});
    LoadKeys(*web, { "tracks" });
    web->statusOfValueForKey("tracks", &error);
    ASSERT_TRUE(error);
    // A search that may only match at position 0 is a prefix test: the text must begin with this
    // tag, and whatever follows it is free.
    EXPECT_EQ(error->localizedDescription.rfind("web-loopback-only", 0), 0u) << error->localizedDescription;
    EXPECT_FALSE(AVURLAsset::initWithURL(nullptr, {}));
}

TEST_F(MediaLayerAsset, AnUnknownKeyFailsAloneAndLoadedKeysStayLoaded)
{
    const std::string path = Clip("clip.mkv", TestClipDescription());
    const std::shared_ptr<AVURLAsset> asset = AVURLAsset::initWithURL(NSURL::fileURLWithPath(path), {});
    EXPECT_FALSE(CMTimeIsValid(asset->duration())) << "nothing probed yet";
    // Leaves "duration" out on purpose, to tell a key's status apart from the value its getter
    // returns.
    LoadKeys(*asset, { "tracks", "playable" });
    EXPECT_EQ(asset->statusOfValueForKey("duration", nullptr), AVKeyValueStatusUnknown);
    EXPECT_TRUE(CMTimeIsNumeric(asset->duration())) << "not asked for, but read as a synchronous load would";
    // One request mixes a good key with an unknown one: it must still complete, with "lyrics"
    // failed and "duration" loaded.
    LoadKeys(*asset, { "duration", "lyrics" });
    std::shared_ptr<NSError> error;
    EXPECT_EQ(asset->statusOfValueForKey("lyrics", &error), AVKeyValueStatusFailed);
    EXPECT_TRUE(error);
    EXPECT_EQ(asset->statusOfValueForKey("duration", nullptr), AVKeyValueStatusLoaded);
    // Loaded by the earlier request, and the failure in the later one must not undo it.
    EXPECT_EQ(asset->statusOfValueForKey("tracks", nullptr), AVKeyValueStatusLoaded);
    EXPECT_TRUE(CMTimeIsNumeric(asset->duration()));
}

TEST_F(MediaLayerAsset, ALoopbackHttpClipLoadsTheTwoWebKeys)
{
    TestClipDescription clip;
    // Only the frame count is set; the size and rate checked below are the description's defaults.
    clip.frameCount = 5;
    Clip("served.mkv", clip);
    LoopbackPeer server;
    // The server gets the fixture's folder both as the root it serves and as its working folder,
    // so the clip written above is found by its bare name.
    ASSERT_TRUE(server.Start({ "/usr/bin/python3", ZELKO_MEDIA_CLIP_SERVER, m_Folder.string() }, m_Folder.string(), (m_Folder / "server.log").string()));
    // The port is not fixed but read from the running server. Zero means none was announced, and
    // the test then stops and shows the server's output.
    const int port = server.ReadAcceptPort(10.0);
    ASSERT_NE(port, 0) << server.Output();
    const std::shared_ptr<AVURLAsset> asset = AVURLAsset::initWithURL(
        NSURL::URLWithString("http://127.0.0.1:" + std::to_string(port) + "/served.mkv"), {});
    // Duration is left out: over HTTP this test asks for just these two keys.
    LoadKeys(*asset, { "tracks", "playable" });
    std::shared_ptr<NSError> error;
    EXPECT_EQ(asset->statusOfValueForKey("tracks", &error), AVKeyValueStatusLoaded) << (error ? error->localizedDescription : "");
    EXPECT_TRUE(asset->isPlayable());
    const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaTypeVideo);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].naturalSize.width, 64.0);
    EXPECT_FLOAT_EQ(video[0].nominalFrameRate, 10.0f);
    // A file that is not there fails the keys with the demuxer's error.
    const std::shared_ptr<AVURLAsset> missing = AVURLAsset::initWithURL(
        NSURL::URLWithString("http://localhost:" + std::to_string(port) + "/none.mkv"), {});
    // The server is up and the host is loopback, so the absent file is what makes this load fail.
    LoadKeys(*missing, { "tracks", "playable" });
    EXPECT_EQ(missing->statusOfValueForKey("tracks", nullptr), AVKeyValueStatusFailed);
    // Stopped only after both loads have completed, since each reads from it.
    server.Stop();
}
