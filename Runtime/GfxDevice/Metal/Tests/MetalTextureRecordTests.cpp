/*
 * Checks the map from texture ids to records through the reference counts of the textures put in
 * it. Each texture starts with the one reference the test owns, so a count of 2 shows that a
 * record holds it and a count of 1 that the record has let go. The ids used lie inside the map in
 * the first test and just past its end in the second.
 */
#include <gtest/gtest.h>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalTestDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace metalsw;

namespace
{
class MetalTextureRecordTest : public MetalTestDevice
{
protected:
    // Needs the device that the base fixture's SetUp installs; the caller releases the result.
    MTLTexture* NewTexture()
    {
        MTLTextureDescriptor descriptor;
        descriptor.width = descriptor.height = 4;
        return GetMetalDevice()->newTextureWithDescriptor(&descriptor);
    }
};
}  // namespace

TEST_F(MetalTextureRecordTest, RecordsHoldTheirTexturesUntilDeleted)
{
    const TextureID id = 4321;
    MTLTexture* first = NewTexture();
    MTLTexture* second = NewTexture();
    MTLTexture* resolved = NewTexture();
    SetResolvedTexture(id, resolved);  // no record yet: nothing
    EXPECT_EQ(GetMetalTextureRecord(id), nullptr);
    RegisterTexture(id, first);
    ASSERT_NE(GetMetalTextureRecord(id), nullptr);
    // One reference is the test's, the other the record's.
    EXPECT_EQ(first->retainCount(), 2);
    SetResolvedTexture(id, resolved);
    EXPECT_EQ(GetMetalTextureRecord(id)->resolvedTexture, resolved);
    GfxTextureParams params;
    params.filterMode = 2;
    params.wrapU = 1;
    params.anisoLevel = 8;
    params.hasMips = 1;
    SetMetalTextureParams(id, params);
    // Registering again replaces the texture and drops the resolved copy; the settings stay.
    RegisterTexture(id, second);
    MetalTextureRecord* record = GetMetalTextureRecord(id);
    EXPECT_EQ(record->texture, second);
    EXPECT_EQ(record->resolvedTexture, nullptr);
    // Bytes 0, 1, 4 and 5 of the key carry the filter, the u wrap, the anisotropy and the mip flag
    // set above.
    EXPECT_EQ(record->samplerKey[0], 2);
    EXPECT_EQ(record->samplerKey[1], 1);
    EXPECT_EQ(record->samplerKey[4], 8);
    EXPECT_EQ(record->samplerKey[5], 1);
    // Replacing the texture gave back the record's references to both the old texture and its
    // resolved copy.
    EXPECT_EQ(first->retainCount(), 1);
    EXPECT_EQ(resolved->retainCount(), 1);
    DeleteTextureRecord(id);
    EXPECT_EQ(GetMetalTextureRecord(id), nullptr);
    EXPECT_EQ(second->retainCount(), 1);
    DeleteTextureRecord(id);  // again: nothing
    for (MTLTexture* texture : {first, second, resolved})
        texture->release();
}

TEST_F(MetalTextureRecordTest, IdsOutsideTheMapAreRefusedWithTheMapsError)
{
    LogCapture log;
    MTLTexture* texture = NewTexture();
    RegisterTexture(1u << 20, texture);
    // This lookup is also what logs the GetResource error expected below, so it has to run before
    // the log text is read.
    EXPECT_EQ(GetMetalTextureRecord(1u << 20), nullptr);
    // A refused registration takes no reference, so the single release at the end is enough.
    EXPECT_EQ(texture->retainCount(), 1);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Resource ID out of range in UpdateResource: 1048576 (max is 1048575)"), std::string::npos) << text;
    EXPECT_NE(text.find("Resource ID out of range in GetResource: 1048576 (max is 1048575)"), std::string::npos) << text;
    texture->release();
}
