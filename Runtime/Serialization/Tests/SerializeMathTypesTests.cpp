/*
 * Checks the stored forms of curves, gradients, vectors and matrices against exact sizes,
 * type-tree nodes and JSON text. The first test writes a value in binary, generates its tree and
 * reads the bytes back tolerantly through that tree. The second looks at the flags of generated
 * trees and at what the JSON transfers read and write.
 */
#include <gtest/gtest.h>
#include <string>
#include "Modules/JSON/JsonReadTransfer.h"
#include "Modules/JSON/JsonWriteTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

TEST(SerializeMathTypes, CurveAndGradientBinaryFormsRoundTripThroughBothReaders)
{
    AnimationCurve curve;
    Keyframe keys[2] = {Keyframe(0.f, 1.f), Keyframe(1.f, 3.f)};
    curve.Assign(keys, keys + 2);
    curve.m_PreInfinity = 1;
    std::vector<uint8_t> bytes = WriteBinary(curve);
    // A 4-byte key count, two keys of 28 bytes and 12 bytes for the remaining fields make 72.
    EXPECT_EQ(bytes.size(), 4u + 2 * 28 + 12);

    TypeTree tree;
    GenerateTestTypeTree(curve, tree);
    EXPECT_EQ(tree.GetNode(0).m_Version, 2);
    TypeTreeCursor key = tree.Root().FindChildByPath("m_Curve.Array.data");
    EXPECT_STREQ(key.Type(), "Keyframe");
    EXPECT_EQ(key.GetNode().m_Version, 3);
    EXPECT_EQ(key.GetNode().m_ByteSize, 28);
    EXPECT_TRUE(tree.Root().FindChildByPath("m_Curve").GetNode().m_MetaFlag & kMetaAlignBytes);

    AnimationCurve back;
    SafeReadBytes(back, bytes, tree);
    ASSERT_EQ(back.GetKeyCount(), 2);
    EXPECT_EQ(back.GetKey(1).value, 3.f);
    EXPECT_EQ(back.m_PreInfinity, 1);

    Gradient gradient;
    gradient.m_NumColorKeys = 1;  // a damaged count is repaired on read
    std::vector<uint8_t> gradientBytes = WriteBinary(gradient);
    EXPECT_EQ(gradientBytes.size(), 168u);
    TypeTree gradientTree;
    GenerateTestTypeTree(gradient, gradientTree);
    Gradient gradientBack;
    // Neither the 5 set here nor the stored 1 equals the expected 2, so the result has to come
    // from the repair during the read.
    gradientBack.m_NumColorKeys = 5;
    SafeReadBytes(gradientBack, gradientBytes, gradientTree);
    EXPECT_EQ(gradientBack.m_NumColorKeys, 2);
}

TEST(SerializeMathTypes, VectorNodesAreCompactAndKeyframeArraysGrowWithDefaultWeights)
{
    Vector3f v(1, 2, 3);
    TypeTree tree;
    GenerateTestTypeTree(v, tree);
    EXPECT_TRUE(tree.GetNode(0).m_MetaFlag & kMetaCompactStyle);
    EXPECT_EQ(tree.GetNode(0).m_ByteSize, 12);
    Matrix4x4f m;
    TypeTree matrixTree;
    GenerateTestTypeTree(m, matrixTree);
    EXPECT_FALSE(matrixTree.GetNode(0).m_MetaFlag & kMetaCompactStyle);

    // The second element is an empty object, so it shows what a key added by the reader holds when
    // no field is given: an inWeight of 1/3.
    JsonReadTransfer read("{\"v\":{\"m_Curve\":[{\"time\":2},{}]}}");
    AnimationCurve curve;
    read.Transfer(curve, "v");
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(0).time, 2.f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).inWeight, 1.f / 3.f);

    JsonWriteTransfer write;
    Matrix4x4f identity;
    for (int i = 0; i < 16; ++i)
        identity.m_Data[i] = float(i);
    write.Transfer(identity, "m");
    core::string text;
    write.OutputToString(text);
    // eRC is row R, column C of the column-major matrix: e01 is float 4
    EXPECT_NE(std::string(text.c_str()).find("\"e01\":4.0,"), std::string::npos);
    // Row 1 of column 0 is element 1 + 0 * 4 = 1, so exchanging rows and columns would swap this
    // number with the 4 above.
    EXPECT_NE(std::string(text.c_str()).find("\"e10\":1.0,"), std::string::npos);
}
