/*
 * Decodes the same compressed blocks twice, once with DecompressTextureImage and once by drawing
 * them through Mesa, and compares the RGBA bytes. The ETC and EAC test feeds seeded random blocks,
 * while the ASTC test feeds blocks encoded from a picture. Both hand their blocks to SampleOnMesa,
 * which uploads them, draws one triangle into an RGBA8 texture and reads that back. It needs the
 * current GL context of the fixture's device, and puts the framebuffer bindings back before it
 * returns.
 */
#include <gtest/gtest.h>
// First: it declares the GL functions the tests call by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/Tests/ASTCTestCodec.h"
#include "Runtime/Graphics/TextureFormat.h"

// The CPU decoders against Mesa's own sampling of the same blocks: the test uploads them with
// glCompressedTexImage2D, fetches every texel point-sampled into an RGBA8 target of its own and
// reads it back.
namespace
{
// 256 x 256 texels make 64 x 64 = 4096 blocks of 4 x 4, which gives random data room to reach many
// block modes.
constexpr int kSide = 256;
constexpr GLenum kETC1RGB8 = 0x8D64;

bool HasExtension(const char* name)
{
    // count starts at 0, so if the query writes nothing the loop is skipped and the answer is
    // false.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        // Whole names are compared, so an extension whose name merely begins with the wanted one
        // does not match.
        if (extension != nullptr && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

// The texels of the uploaded blocks as Mesa samples them, first row of the data first.
std::vector<uint8_t> SampleOnMesa(GLESApiLayer& api, GLenum glFormat, const std::vector<uint8_t>& blocks, int side = kSide)
{
    // No vertex buffer is needed: IDs 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), one triangle
    // that covers the whole viewport.
    static const char kVertex[] = "#version 300 es\n"
                                  "void main() { gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1), 0.0, 1.0); }\n";
    // gl_FragCoord lies at pixel centres, so (0.5, 0.5) truncates to texel (0, 0). Each fragment
    // thus reads the texel of its own position, with no filtering or flip.
    static const char kFragment[] = "#version 300 es\n"
                                    "precision highp float;\n"
                                    "uniform highp sampler2D blocks;\n"
                                    "out vec4 color;\n"
                                    "void main() { color = texelFetch(blocks, ivec2(gl_FragCoord.xy), 0); }\n";
    // Filled with 0xEE, so if the program does not build the caller gets a recognisable pattern to
    // compare with, not zeros that might pass for black.
    std::vector<uint8_t> pixels(size_t(side * side * 4), 0xEE);
    const GLuint program = BuildTestProgram(kVertex, kFragment);
    if (program == 0)
        return pixels;
    GLuint textures[2] = {};
    glGenTextures(2, textures);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, glFormat, side, side, 0, GLsizei(blocks.size()), blocks.data());
    // The default minifying filter wants mipmaps. With level 0 alone the texture would be
    // incomplete and fetches from it would not return the blocks' texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, side, side);
    // Saved before the new framebuffer is bound, because both bindings are restored at the end.
    // Index 0 is the draw binding and 1 the read binding.
    const GLESContextBoundName previousDraw = api.GetBoundFramebuffer(0), previousRead = api.GetBoundFramebuffer(1);
    GLESContextBoundName framebuffer = api.GenerateFramebuffer();
    api.BindFramebuffer(0, framebuffer);
    api.BindFramebuffer(1, framebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1], 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    // Unit 0 still holds the render target from its allocation. Without this bind the shader would
    // sample the texture it is drawing into.
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    UsePlainDrawState(side, side);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "blocks"), 0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Reads from the read binding, which is why the framebuffer was bound to both. RGBA rows are
    // multiples of four bytes, so the default pack alignment adds no padding.
    glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vertexArray);
    glBindTexture(GL_TEXTURE_2D, 0);
    api.BindFramebuffer(0, previousDraw);
    api.BindFramebuffer(1, previousRead);
    api.DeleteFramebuffer(framebuffer, previousDraw);
    glDeleteTextures(2, textures);
    glDeleteProgram(program);
    // Picks up an error raised by an earlier call here, such as a refused compressed upload, which
    // would otherwise show only as differing texels.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return pixels;
}

// Random blocks hit every mode: individual and differential, the T, H and planar overflows, and
// punch-through blocks with and without their opaque flag.
std::vector<uint8_t> RandomBlocks(size_t blockBytes, unsigned seed)
{
    // The generator's sequence is fixed by the C++ standard, so a seed gives the same blocks on
    // every run and a failing texel can be reproduced.
    std::mt19937 random(seed);
    // The product runs left to right: 256 / 4 * 256 / 4 = 4096 blocks, so 32768 bytes for 8-byte
    // blocks and 65536 for 16-byte ones.
    std::vector<uint8_t> blocks(size_t(kSide / 4 * kSide / 4) * blockBytes);
    for (uint8_t& b : blocks)
        b = uint8_t(random());
    return blocks;
}

class TextureDecompressionOnMesa : public MesaDeviceTest
{
};

TEST_F(TextureDecompressionOnMesa, ETCBlocksDecodeAsMesaSamplesThem)
{
    struct Case
    {
        const char* what;
        int32_t format;
        GLenum glFormat;
        size_t blockBytes;
        int tolerance;  // EAC's 11-bit values against their 8-bit decode
    } cases[] = {
        {"ETC1", 34, kETC1RGB8, 8, 0},
        {"ETC2 RGB", 45, GL_COMPRESSED_RGB8_ETC2, 8, 0},
        {"ETC2 punch-through", 46, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 8, 0},
        {"ETC2 RGBA", 47, GL_COMPRESSED_RGBA8_ETC2_EAC, 16, 0},
        {"EAC R11", 41, GL_COMPRESSED_R11_EAC, 8, 2},
        {"EAC RG11", 43, GL_COMPRESSED_RG11_EAC, 16, 2},
    };
    const bool etc1 = HasExtension("GL_OES_compressed_ETC1_RGB8_texture");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> blocks = RandomBlocks(c.blockBytes, unsigned(c.format));
        // Bit 1 of byte 3 marks a differential block, whose first three bytes hold a 5-bit base
        // and a signed 3-bit delta from -4 to 3. Only the base is remapped: 0xFF has base 31,
        // which becomes 4 + 31 % 24 = 11, and delta -1 stays, giving 0x5F and a sum of 10.
        if (c.format == 34)
            // ETC1 blocks have no overflow modes: bases 4-27 keep every differential sum in range.
            for (size_t k = 0; k < blocks.size(); k += 8)
                if ((blocks[k + 3] & 2) != 0)
                    for (int i = 0; i < 3; ++i)
                        blocks[k + size_t(i)] = uint8_t((4 + (blocks[k + size_t(i)] >> 3) % 24) << 3 | (blocks[k + size_t(i)] & 7));
        std::vector<uint8_t> ours(size_t(kSide * kSide * 4), 0xEE);
        ASSERT_TRUE(DecompressTextureImage(c.format, kSide, kSide, blocks.data(), kTexFormatRGBA32, kSide, kSide, ours.data()));
        // Without the ETC1 extension the blocks go up as ETC2 RGB. That is equivalent only because
        // the loop above removed the overflows that ETC2 reads as its T, H and planar modes.
        const std::vector<uint8_t> mesa = SampleOnMesa(device->GetApi(), c.format == 34 && !etc1 ? GLenum(GL_COMPRESSED_RGB8_ETC2) : c.glFormat, blocks);
        // first is a byte index and stays -1 while nothing differs. Index 1030 would be reported
        // as texel 257, channel 2: the blue of column 1, row 1.
        int differing = 0, first = -1;
        for (size_t i = 0; i < ours.size(); ++i)
            if (std::abs(int(ours[i]) - int(mesa[i])) > c.tolerance)
            {
                if (first < 0)
                    first = int(i);
                ++differing;
            }
        EXPECT_EQ(differing, 0) << "first at texel " << first / 4 << " channel " << first % 4 << ": ours "
                                << (first >= 0 ? int(ours[size_t(first)]) : 0) << ", Mesa's " << (first >= 0 ? int(mesa[size_t(first)]) : 0);
    }
    EXPECT_TRUE(EndedCleanly(device));
}

// ASTC blocks the codec's compressor made of a picture, against Mesa's own ASTC sampling.
TEST_F(TextureDecompressionOnMesa, ASTCBlocksDecodeWithinOneOfMesa)
{
    // Only the 4 and 8 footprints divide 32. The others end in partly used blocks: footprint 5
    // needs 7 x 7 blocks, the last ones covering two texels across or down.
    constexpr int kPicture = 32;
    const int sides[6] = {4, 5, 6, 8, 10, 12};
    // Runs parallel to sides, and entry i also matches texture format 54 + i below, so the three
    // must keep the same order.
    const GLenum glFormats[6] = {GL_COMPRESSED_RGBA_ASTC_4x4, GL_COMPRESSED_RGBA_ASTC_5x5, GL_COMPRESSED_RGBA_ASTC_6x6,
                                 GL_COMPRESSED_RGBA_ASTC_8x8, GL_COMPRESSED_RGBA_ASTC_10x10, GL_COMPRESSED_RGBA_ASTC_12x12};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(::testing::Message() << "footprint " << sides[i]);
        const std::vector<uint8_t> blocks =
            ASTCTestCodec::EncodeASTC(ASTCTestCodec::Picture(kPicture, kPicture, true), kPicture, kPicture, sides[i]);
        std::vector<uint8_t> ours(size_t(kPicture * kPicture * 4), 0xEE);
        ASSERT_TRUE(DecompressTextureImage(54 + i, kPicture, kPicture, blocks.data(), kTexFormatRGBA32, kPicture, kPicture, ours.data()));
        const std::vector<uint8_t> mesa = SampleOnMesa(device->GetApi(), glFormats[i], blocks, kPicture);
        // Keeps the largest difference over all channels, so a failure shows how far off the
        // decode is, not just that it differs.
        int worst = 0;
        for (size_t b = 0; b < ours.size(); ++b)
            worst = std::max(worst, std::abs(int(ours[b]) - int(mesa[b])));
        EXPECT_LE(worst, 1);
    }
    EXPECT_TRUE(EndedCleanly(device));
}
}
