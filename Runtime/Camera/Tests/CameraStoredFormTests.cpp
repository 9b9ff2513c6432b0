// The camera's stored form: a new camera writes the documented defaults byte for byte under the
// documented names, reads back through every transfer kind, takes older layer masks and the old
// name of the orthographic flag, and is brought into range by its consistency check.
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Appends values as the little-endian binary writer lays them out.
struct ByteFixture
{
    std::vector<uint8_t> bytes;
    template<class T>
    ByteFixture& Put(T value)
    {
        const size_t at = bytes.size();
        bytes.resize(at + sizeof(T));
        std::memcpy(bytes.data() + at, &value, sizeof(T));
        return *this;
    }
    ByteFixture& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};

struct CameraScope
{
    Camera* camera = CreateObject<Camera>();
    ~CameraScope() { DestroyObjectImmediately(camera); }
};
}

TEST(CameraStoredForm, ANewCameraWritesTheDefaultsInOrderUnderTheirNames)
{
    CameraScope scope;
    const StoredData stored = StoreObject(*scope.camera);

    ByteFixture expected;
    expected.Put<int32_t>(0).Put<int64_t>(0);  // no game object
    expected.Put<uint8_t>(1).Align();          // enabled
    expected.Put<uint32_t>(1);                 // skybox
    expected.Put(49.0f / 255.0f).Put(77.0f / 255.0f).Put(121.0f / 255.0f).Put(0.0f);
    expected.Put<int32_t>(1);                  // implicit projection
    expected.Put(36.0f).Put(24.0f).Put(0.0f).Put(0.0f).Put(50.0f);
    expected.Put(0.0f).Put(0.0f).Put(1.0f).Put(1.0f);
    expected.Put(0.3f).Put(1000.0f).Put(60.0f);
    expected.Put<uint8_t>(0).Align();          // perspective
    expected.Put(5.0f).Put(0.0f);              // orthographic size, depth
    expected.Put<uint32_t>(0xFFFFFFFFu).Put<int32_t>(-1);
    expected.Put<int32_t>(0).Put<int64_t>(0);  // no target texture
    expected.Put<int32_t>(0).Put<int32_t>(3);  // display, both eyes
    expected.Put<uint8_t>(1).Put<uint8_t>(1).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(1).Align();
    expected.Put(10.0f).Put(0.022f);
    EXPECT_EQ(stored.bytes, expected.bytes);

    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 2);
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t meta;
    } const fields[] = {{"m_GameObject", "PPtr<GameObject>", 0}, {"m_Enabled", "UInt8", 0},
                        {"m_ClearFlags", "unsigned int", 0},      {"m_BackGroundColor", "ColorRGBA", 0},
                        {"m_projectionMatrixMode", "int", 0},     {"m_SensorSize", "Vector2f", 0},
                        {"m_LensShift", "Vector2f", 0},           {"m_FocalLength", "float", 0x800000},
                        {"m_NormalizedViewPortRect", "Rectf", 0}, {"near clip plane", "float", 0},
                        {"far clip plane", "float", 0},           {"field of view", "float", 0x800000},
                        {"orthographic", "bool", 0},              {"orthographic size", "float", 0},
                        {"m_Depth", "float", 0},                  {"m_CullingMask", "BitField", 0},
                        {"m_RenderingPath", "int", 0x800000},     {"m_TargetTexture", "PPtr<RenderTexture>", 0},
                        {"m_TargetDisplay", "int", 0x800000},     {"m_TargetEye", "int", 0},
                        {"m_HDR", "bool", 0},                     {"m_AllowMSAA", "bool", 0},
                        {"m_AllowDynamicResolution", "bool", 0x800000}, {"m_ForceIntoRT", "bool", 0},
                        {"m_OcclusionCulling", "bool", 0},        {"m_StereoConvergence", "float", 0},
                        {"m_StereoSeparation", "float", 0}};
    TypeTreeCursor node = stored.tree.Root().FirstChild();
    for (const Field& field : fields)
    {
        ASSERT_FALSE(node.IsNull()) << field.name;
        EXPECT_STREQ(node.Name(), field.name);
        EXPECT_STREQ(node.Type(), field.type) << field.name;
        EXPECT_EQ(node.GetNode().m_MetaFlag & field.meta, field.meta) << field.name;
        node = node.NextSibling();
    }
    EXPECT_TRUE(node.IsNull()) << "25 fields after the behaviour's";
    const TypeTreeCursor bits = stored.tree.Root().FindChildByPath("m_CullingMask.m_Bits");
    ASSERT_FALSE(bits.IsNull());
    EXPECT_EQ(bits.GetNode().m_MetaFlag & 0x400001u, 0x400001u);
    EXPECT_EQ(stored.tree.Root().FindChildByPath("m_CullingMask").GetNode().m_Version, 2);
}

TEST(CameraStoredForm, ChangedValuesSurviveTheBinaryAndTheTolerantRead)
{
    CameraScope source;
    Camera& camera = *source.camera;
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
    camera.SetNormalizedViewportRect(Rectf(0.68f, 0.62f, 0.3f, 0.34f));
    camera.SetNear(0.5f);
    camera.SetFar(100.0f);
    camera.SetFieldOfView(45.0f);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(7.0f);
    camera.SetDepth(1.0f);
    camera.SetCullingMask(0x00F0F0F0u);
    camera.SetHDR(false);
    camera.SetAllowMSAA(false);
    const StoredData stored = StoreObject(camera);

    for (int kind = 0; kind < 2; ++kind)
    {
        CameraScope copy;
        if (kind == 0)
            ReadObjectBytes(*copy.camera, stored.bytes);
        else
            ASSERT_TRUE(ReadObjectTolerantly(*copy.camera, stored));
        const Camera& read = *copy.camera;
        EXPECT_EQ(read.GetClearFlags(), 2u) << kind;
        EXPECT_EQ(read.GetBackgroundColor().b, 0.3f) << kind;
        EXPECT_EQ(read.GetNormalizedViewportRect(), Rectf(0.68f, 0.62f, 0.3f, 0.34f)) << kind;
        EXPECT_EQ(read.GetNear(), 0.5f) << kind;
        EXPECT_EQ(read.GetFar(), 100.0f) << kind;
        EXPECT_EQ(read.GetFieldOfView(), 45.0f) << kind;
        EXPECT_TRUE(read.GetOrthographic()) << kind;
        EXPECT_EQ(read.GetOrthographicSize(), 7.0f) << kind;
        EXPECT_EQ(read.GetDepth(), 1.0f) << kind;
        EXPECT_EQ(read.GetCullingMask(), 0x00F0F0F0u) << kind;
        EXPECT_FALSE(read.GetHDR()) << kind;
        EXPECT_FALSE(read.GetAllowMSAA()) << kind;
        EXPECT_TRUE(read.GetOcclusionCulling()) << kind;
    }
}

TEST(CameraStoredForm, OlderLayerMasksAndTheOldOrthographicNameAreRead)
{
    CameraScope source;
    source.camera->SetCullingMask(0x21u);
    source.camera->SetOrthographic(true);
    StoredData stored = StoreObject(*source.camera);
    // As older data stored it: the mask's version 1 and the flag under its old name.
    stored.tree.GetNode(stored.tree.Root().FindChildByPath("m_CullingMask")).m_Version = 1;
    stored.tree.SetName(stored.tree.Root().FindChildByPath("orthographic"), "is ortho graphic");

    CameraScope copy;
    ASSERT_TRUE(ReadObjectTolerantly(*copy.camera, stored));
    EXPECT_EQ(copy.camera->GetCullingMask(), 0xFFFF0021u) << "bit 5 stood for the upper sixteen layers";
    EXPECT_TRUE(copy.camera->GetOrthographic());

    source.camera->SetCullingMask(0x1u);
    stored = StoreObject(*source.camera);
    stored.tree.GetNode(stored.tree.Root().FindChildByPath("m_CullingMask")).m_Version = 1;
    ASSERT_TRUE(ReadObjectTolerantly(*copy.camera, stored));
    EXPECT_EQ(copy.camera->GetCullingMask(), 0x1u) << "without bit 5 the mask stands";
}

TEST(CameraConsistency, OutOfRangeValuesAreBroughtIntoRange)
{
    struct Case
    {
        const char* what;
        float fieldOfView, nearClip, farClip;
        int32_t renderingPath;
        bool orthographic;
        float expectedFieldOfView, expectedNear, expectedFar;
        int32_t expectedPath;
    } const cases[] = {
        {"narrow field of view", 0.5f, 0.3f, 1000.0f, -1, false, 1.0f, 0.3f, 1000.0f, -1},
        {"wide field of view", 200.0f, 0.3f, 1000.0f, 3, false, 179.0f, 0.3f, 1000.0f, 3},
        {"near at zero", 60.0f, 0.0f, 1000.0f, 1, false, 60.0f, 0.01f, 1000.0f, 1},
        {"far at near", 60.0f, 2.0f, 2.0f, 1, false, 60.0f, 2.0f, 2.01f, 1},
        {"orthographic keeps a zero near", 60.0f, 0.0f, 10.0f, 1, true, 60.0f, 0.0f, 10.0f, 1},
        {"path below the range", 60.0f, 0.3f, 1000.0f, -7, false, 60.0f, 0.3f, 1000.0f, -1},
        {"path above the range", 60.0f, 0.3f, 1000.0f, 9, false, 60.0f, 0.3f, 1000.0f, 3},
    };
    for (const Case& c : cases)
    {
        CameraScope scope;
        Camera& camera = *scope.camera;
        camera.SetOrthographic(c.orthographic);
        camera.SetNear(c.nearClip);
        camera.SetFar(c.farClip);
        camera.SetRenderingPath(c.renderingPath);
        // The setter clamps too: store the raw value through the stored form.
        std::vector<uint8_t> bytes = WriteObjectBytes(camera);
        const size_t fieldOfViewAt = 16 + 4 + 16 + 4 + 20 + 16 + 8;
        std::memcpy(bytes.data() + fieldOfViewAt, &c.fieldOfView, 4);
        ReadObjectBytes(camera, bytes);
        camera.CheckConsistency();
        EXPECT_FLOAT_EQ(camera.GetFieldOfView(), c.expectedFieldOfView) << c.what;
        EXPECT_FLOAT_EQ(camera.GetNear(), c.expectedNear) << c.what;
        EXPECT_FLOAT_EQ(camera.GetFar(), c.expectedFar) << c.what;
        EXPECT_EQ(camera.GetStoredRenderingPath(), c.expectedPath) << c.what;
    }
}

TEST(CameraConsistency, ValidityRejectsDegenerateViewsAndLenses)
{
    struct Case
    {
        const char* what;
        Rectf viewport;
        float nearClip, farClip, fieldOfView;
        bool orthographic;
        float orthographicSize;
        bool valid;
    } const cases[] = {
        {"the defaults", Rectf(0, 0, 1, 1), 0.3f, 1000.0f, 60.0f, false, 5.0f, true},
        {"zero width", Rectf(0, 0, 0, 1), 0.3f, 1000.0f, 60.0f, false, 5.0f, false},
        {"zero height", Rectf(0, 0, 1, 0.000005f), 0.3f, 1000.0f, 60.0f, false, 5.0f, false},
        {"right of the target", Rectf(1, 0, 0.5f, 1), 0.3f, 1000.0f, 60.0f, false, 5.0f, false},
        {"left of the target", Rectf(-1, 0, 1, 1), 0.3f, 1000.0f, 60.0f, false, 5.0f, false},
        {"above the target", Rectf(0, 1, 1, 1), 0.3f, 1000.0f, 60.0f, false, 5.0f, false},
        {"partly inside", Rectf(0.9f, -0.5f, 0.5f, 1), 0.3f, 1000.0f, 60.0f, false, 5.0f, true},
        {"far before near", Rectf(0, 0, 1, 1), 5.0f, 4.0f, 60.0f, false, 5.0f, false},
        {"perspective near zero", Rectf(0, 0, 1, 1), 0.0f, 10.0f, 60.0f, false, 5.0f, false},
        {"orthographic near zero", Rectf(0, 0, 1, 1), 0.0f, 10.0f, 60.0f, true, 5.0f, true},
        {"orthographic size zero", Rectf(0, 0, 1, 1), 0.3f, 10.0f, 60.0f, true, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        CameraScope scope;
        Camera& camera = *scope.camera;
        camera.SetNormalizedViewportRect(c.viewport);
        camera.SetNear(c.nearClip);
        camera.SetFar(c.farClip);
        camera.SetFieldOfView(c.fieldOfView);
        camera.SetOrthographic(c.orthographic);
        camera.SetOrthographicSize(c.orthographicSize);
        EXPECT_EQ(camera.IsValidToRender(), c.valid) << c.what;
    }
}

TEST(CameraConsistency, ResetRestoresTheLensButKeepsMasksAndTarget)
{
    CameraScope scope;
    Camera& camera = *scope.camera;
    camera.SetCullingMask(0x3u);
    camera.SetEventMask(0x5u);
    camera.SetFieldOfView(20.0f);
    camera.SetDepth(4.0f);
    camera.SetClearFlags(Camera::kClearNothing);
    camera.SetOrthographic(true);
    camera.Reset();
    EXPECT_EQ(camera.GetFieldOfView(), 60.0f);
    EXPECT_EQ(camera.GetDepth(), 0.0f);
    EXPECT_EQ(camera.GetClearFlags(), 1u);
    EXPECT_FALSE(camera.GetOrthographic());
    EXPECT_EQ(camera.GetCullingMask(), 0x3u);
    EXPECT_EQ(camera.GetEventMask(), 0x5u);
}
