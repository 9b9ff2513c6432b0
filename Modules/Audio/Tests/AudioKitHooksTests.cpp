// The audio kit's memory and file hooks over the engine's memory labels and file accessor: the
// label of each memory type, aligned blocks, and the kit's result for every file failure.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Audio/AudioKitHooks.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

using namespace audiokit;

// Each row runs a full block lifetime under one type: allocate, fill, grow, compare, free. The
// label lookup is checked beside it.
TEST(AudioKitHooks, EachMemoryTypeTakesItsLabelAndBlocksAreAligned)
{
    struct Case
    {
        FMOD_MEMORY_TYPE type;
        MemLabelId label;
    };
    // The label follows the exact low 16-bit value, not a test of single bits: 0x10004 masks to
    // 0x4 and takes the sample label, while 0x3, 0x10 and the all-types mask match no single type
    // and fall back to kMemFMOD.
    const Case cases[] = {
        {FMOD_MEMORY_GENERAL, kMemFMOD},          {FMOD_MEMORY_STREAMFILE, kMemFMODStream},
        {FMOD_MEMORY_STREAMDECODE, kMemFMODStream}, {FMOD_MEMORY_SAMPLE, kMemFMODSample},
        {FMOD_MEMORY_DSPBUFFER, kMemFMODExtraDSP}, {0x10, kMemFMOD},
        {0x3, kMemFMOD},                           {0x10004, kMemFMODSample}, // only the low 16 bits count
        {FMOD_MEMORY_ALLTYPES, kMemFMOD},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(AudioKitMemoryLabel(c.type), c.label);
        uint8_t* block = static_cast<uint8_t*>(AudioKitAllocate(40, c.type, "test"));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        for (int i = 0; i < 40; ++i)
            block[i] = uint8_t(i);
        // Growing from 40 to 4000 bytes may move the block, so the returned pointer replaces the
        // old one and its alignment is checked again.
        block = static_cast<uint8_t*>(AudioKitReallocate(block, 4000, c.type, "test"));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(block[i], uint8_t(i)) << "kept through the reallocation";
        AudioKitFree(block, c.type, "test");
    }
}

TEST(AudioKitHooks, FileCallsAnswerTheKitsCodes)
{
    TemporaryFolder folder("audiohooks");
    const std::string path = folder.Write("ten.bin", "0123456789");
    unsigned int size = 0;
    void* handle = nullptr;
    EXPECT_EQ(AudioKitFileOpen(folder.PathOf("missing.bin").c_str(), 0, &size, &handle, nullptr), FMOD_ERR_FILE_NOTFOUND);
    ASSERT_EQ(AudioKitFileOpen(path.c_str(), 0, &size, &handle, nullptr), FMOD_OK);
    EXPECT_EQ(size, 10u);
    ASSERT_NE(handle, nullptr);

    char buffer[16] = {};
    // Starts at a value no read here returns, so a count the hook failed to write would show.
    unsigned int read = 99;
    ASSERT_EQ(AudioKitFileSeek(handle, 2, nullptr), FMOD_OK);
    EXPECT_EQ(AudioKitFileRead(handle, buffer, 4, &read, nullptr), FMOD_OK);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "2345");
    // The seek to 2 and the read of 4 leave the position at 6 of 10, so asking for 16 yields the
    // last 4 bytes. The end-of-file code still comes with a valid count and data.
    EXPECT_EQ(AudioKitFileRead(handle, buffer, 16, &read, nullptr), FMOD_ERR_FILE_EOF) << "a short read";
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    ASSERT_EQ(AudioKitFileSeek(handle, 0, nullptr), FMOD_OK) << "seeks are from the start";
    EXPECT_EQ(AudioKitFileRead(handle, buffer, 1, &read, nullptr), FMOD_OK);
    EXPECT_EQ(buffer[0], '0');

    // The count still holds 1 from the read before, so the 0 below proves that a failing read
    // clears it.
    EXPECT_EQ(AudioKitFileRead(nullptr, buffer, 1, &read, nullptr), FMOD_ERR_INTERNAL);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(AudioKitFileSeek(nullptr, 0, nullptr), FMOD_ERR_INTERNAL);
    // A null handle gets a different code from close than from read and seek.
    EXPECT_EQ(AudioKitFileClose(nullptr, nullptr), FMOD_ERR_FILE_BAD);
    EXPECT_EQ(AudioKitFileClose(handle, nullptr), FMOD_OK);
}

// Installed in a kit system, the hooks open a container and take its samples under their labels.
TEST(AudioKitHooks, AKitSystemOpensSoundsThroughThem)
{
    // The kit takes memory callbacks only before a system exists, so this comes ahead of
    // System_Create.
    ASSERT_EQ(Memory_Initialize(nullptr, 0, AudioKitAllocate, AudioKitReallocate, AudioKitFree, FMOD_MEMORY_ALLTYPES), FMOD_OK);
    TemporaryFolder folder("audiohooks");
    // A 32-byte header, then 100 frames of 2 bytes. The tag and six words fill 28 header bytes;
    // the last 4 stay zero.
    std::vector<uint8_t> bank(32 + 2 * 100, 0);
    memcpy(bank.data(), "ZSBK", 4);
    const uint32_t header[] = {1, 0, 1, 8000, 100, 200};
    memcpy(bank.data() + 4, header, sizeof(header));
    const std::string path = folder.Write("one.resS", bank.data(), bank.size());
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->setFileSystem(AudioKitFileOpen, AudioKitFileClose, AudioKitFileRead, AudioKitFileSeek, nullptr, nullptr, -1), FMOD_OK);
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(system->init(8, 0, nullptr), FMOD_OK);
    Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(folder.PathOf("absent.resS").c_str(), FMOD_CREATESAMPLE, nullptr, &sound), FMOD_ERR_FILE_NOTFOUND);
    ASSERT_EQ(system->createSound(path.c_str(), FMOD_CREATESAMPLE, nullptr, &sound), FMOD_OK);
    Sound* sub = nullptr;
    unsigned int frames = 0;
    // The container is only the parent; the sample and its length belong to subsound 0.
    ASSERT_EQ(sound->getSubSound(0, &sub), FMOD_OK);
    ASSERT_EQ(sub->getLength(&frames, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(frames, 100u);
    EXPECT_EQ(sound->release(), FMOD_OK);
    EXPECT_EQ(system->release(), FMOD_OK);
    // Null callbacks give later tests the kit's own allocator back. This must follow the system's
    // release, since blocks taken through the hooks must be freed through them.
    ASSERT_EQ(Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), FMOD_OK);
}
