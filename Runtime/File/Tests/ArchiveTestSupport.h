/*
 * Gives archive tests repeatable sample bytes and helpers that turn a filled writer into bytes and
 * put bytes into the temporary folder.
 */
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>
#include "Runtime/File/ArchiveStorageWriter.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

// A temporary folder for archive files and the sample members the archive tests
// pack: compressible and noisy bytes, across several blocks.
class ArchiveTest : public TemporaryFolderTest
{
protected:
    static std::vector<uint8_t> SampleBytes(size_t size, uint32_t seed)
    {
        std::vector<uint8_t> bytes(size);
        uint32_t state = seed;
        for (size_t i = 0; i < size; ++i)
        {
            // The state advances on every byte, also where it is not used. Bytes 0 to 99 are
            // noise, 100 to 299 a repeating run of eleven letters, and so on; equal seeds give
            // equal bytes.
            state = state * 1103515245u + 12345u;
            bytes[i] = (i / 100) % 3 == 0 ? uint8_t(state >> 24) : uint8_t('a' + (i + seed) % 11);
        }
        return bytes;
    }
    void WriteBytes(const char* name, const std::vector<uint8_t>& bytes) { m_Folder.Write(name, bytes.data(), bytes.size()); }
    std::vector<uint8_t> ArchiveBytes(ArchiveStorageWriter& writer, const ArchiveWriteSettings& settings)
    {
        dynamic_array<uint8_t> bytes;
        EXPECT_TRUE(writer.WriteToMemory(settings, bytes));
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

};
