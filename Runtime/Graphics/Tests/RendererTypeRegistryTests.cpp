// The renderer type registry: a renderer joining the scene is computed at the next update, a
// renderer that stopped moving gets its previous matrix equal to its current one, a type that
// could not register is skipped, and one renderer is brought up to date on demand. The world
// bounds are checked against matrices the test builds from the poses it set, not against what
// the registry wrote before.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// The tolerance is absolute and suits values of a few units, such as the poses used here.
void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

void ExpectSameMatrix(const Matrix4x4f& a, const Matrix4x4f& b, const char* what)
{
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(a.m_Data[i], b.m_Data[i], 1e-4f) << what << " element " << i;
    }
}

// The world bounds of box under the matrix, from its eight corners.
AABB CornerBounds(const AABB& box, const Matrix4x4f& world)
{
    // The box starts inside out, so the first corner replaces both limits. Starting from zero
    // would wrongly pull the origin into bounds that lie away from it.
    Vector3f low(1e30f, 1e30f, 1e30f);
    Vector3f high(-1e30f, -1e30f, -1e30f);
    for (int corner = 0; corner < 8; ++corner)
    {
        // Each bit of the corner number picks the sign on one axis: corner 5 is binary 101 and
        // takes +x, -y, +z.
        const Vector3f local(box.m_Center.x + ((corner & 1) ? box.m_Extent.x : -box.m_Extent.x),
                             box.m_Center.y + ((corner & 2) ? box.m_Extent.y : -box.m_Extent.y),
                             box.m_Center.z + ((corner & 4) ? box.m_Extent.z : -box.m_Extent.z));
        // The matrix is stored by columns: elements 0 to 2 are where the local x axis goes, and 12
        // to 14 are the translation.
        const float* m = world.m_Data;
        const Vector3f p(m[0] * local.x + m[4] * local.y + m[8] * local.z + m[12],
                         m[1] * local.x + m[5] * local.y + m[9] * local.z + m[13],
                         m[2] * local.x + m[6] * local.y + m[10] * local.z + m[14]);
        low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    return AABB((low + high) * 0.5f, (high - low) * 0.5f);
}

// One render frame as the player loop runs it.
void RenderFrame()
{
    // The frame number has to move on before the update, because the update stamps the renderers
    // it computes with the current number. With the same number as before, a moved renderer would
    // count as updated again in the old frame and its previous matrix would not be renewed.
    GetRendererTypeRegistry().AdvanceFrame();
    RenderManager::UpdateAllRenderers();
}

// A small level: a rotated, scaled board with two mesh renderers, and a ball under the root
// that moves.
struct Level
{
    Mesh* mesh = CreateObject<Mesh>();
    GameObject* board = CreateGameObject("board", true, "Transform", nullptr);
    GameObject* tile = CreateGameObject("tile", true, "Transform", "MeshRenderer", nullptr);
    GameObject* ball = CreateGameObject("ball", true, "Transform", "MeshRenderer", nullptr);
    // These three values are the test's own record of the pose, and TileMatrix builds the expected
    // matrix from them alone. A test that moves the board or the tile must change the field as
    // well as the transform, or the expectation stays at the old pose.
    Quaternionf boardRotation = EulerToQuaternion(Vector3f(0.3f, 0.5f, -0.2f));
    Vector3f boardScale{2.0f, 1.0f, 0.5f};
    Vector3f tilePosition{1.0f, 0.0f, -3.0f};

    Level()
    {
        // The box is off centre and has a different extent on each axis, so a lost centre or two
        // swapped axes change the expected bounds.
        mesh->SetLocalAABB(AABB(Vector3f(0.5f, 0.0f, 0.25f), Vector3f(1.0f, 0.5f, 2.0f)));
        board->GetTransformPtr()->SetLocalRotation(boardRotation);
        board->GetTransformPtr()->SetLocalScale(boardScale);
        // The tile's local rotation and scale have to stay at identity under the board, since
        // TileMatrix puts just the position into the local matrix.
        tile->GetTransformPtr()->SetParent(board->GetTransformPtr(), false);
        tile->GetTransformPtr()->SetLocalPosition(tilePosition);
        for (GameObject* object : {tile, ball})
            object->QueryComponent<MeshRenderer>()->SetSharedMesh(mesh->GetInstanceID());
    }
    ~Level()
    {
        // The tile needs no call of its own because it is a child of the board. The mesh goes
        // last, after the renderers that refer to it.
        DestroyObjectImmediately(board);
        DestroyObjectImmediately(ball);
        DestroyObjectImmediately(mesh);
    }
    // The object must have been created with a MeshRenderer. The lookup is dereferenced at once,
    // so the board, which has none, cannot be passed.
    MeshRenderer& Renderer(GameObject* object) const { return *object->QueryComponent<MeshRenderer>(); }

    // The matrices the poses give, computed here.
    Matrix4x4f TileMatrix() const
    {
        Matrix4x4f parent, local, world;
        parent.SetTRS(Vector3f(), boardRotation, boardScale);
        local.SetTRS(tilePosition, Quaternionf(), Vector3f(1.0f, 1.0f, 1.0f));
        // The parent stands on the left, so a point passes through the tile's pose first. The
        // tile's origin (1, 0, -3) is scaled by the board to (2, 0, -1.5) and then rotated.
        MultiplyMatrices4x4(parent, local, world);
        return world;
    }
    // The ball has no parent, so its local position with identity rotation and unit scale is
    // already its world matrix.
    static Matrix4x4f BallMatrix(const Vector3f& position)
    {
        Matrix4x4f world;
        world.SetTRS(position, Quaternionf(), Vector3f(1.0f, 1.0f, 1.0f));
        return world;
    }
    void ExpectBounds(GameObject* object, const Matrix4x4f& world, const char* what) const
    {
        const AABB expected = CornerBounds(mesh->GetLocalAABB(), world);
        const MeshRenderer& renderer = Renderer(object);
        // The scene handle indexes the bounds array below, so a renderer outside the scene must
        // stop here. The assertion leaves just this helper; the calling test goes on.
        ASSERT_TRUE(renderer.IsInScene()) << what;
        const AABB& stored = GetRendererScene().GetBounds()[renderer.GetSceneHandle()];
        ExpectNear(stored.m_Center, expected.m_Center, what);
        ExpectNear(stored.m_Extent, expected.m_Extent, what);
        ExpectSameMatrix(renderer.GetCachedWorldMatrix(), world, what);
    }
};
}

TEST(RendererTypeRegistry, WorldBoundsOfALevelFollowItsTransformsFromTheNextFrame)
{
    ASSERT_TRUE(GetRendererTypeRegistry().IsRegistered(kRendererMesh));
    // The capture starts before the level is built, so the check for an empty log at the end also
    // covers creation, the updates and each move.
    LogCapture log;
    Level level;
    RenderFrame();
    level.ExpectBounds(level.tile, level.TileMatrix(), "tile, first frame");
    level.ExpectBounds(level.ball, Level::BallMatrix(Vector3f()), "ball, first frame");
    EXPECT_EQ(level.Renderer(level.tile).GetTransformScaleKind(), level.tile->GetTransformPtr()->GetCombinedScaleKind());

    for (int step = 1; step <= 3; ++step)
    {
        // All three coordinates change at each step, from (0.5, -0.25, 1) to (1.5, -0.75, 3), so
        // bounds left over from the step before cannot pass.
        const Vector3f position(0.5f * float(step), -0.25f * float(step), float(step));
        level.ball->GetTransformPtr()->SetLocalPosition(position);
        RenderFrame();
        level.ExpectBounds(level.ball, Level::BallMatrix(position), "the moving ball");
        level.ExpectBounds(level.tile, level.TileMatrix(), "the tile that did not move");
    }
    // Moving the board moves the tile below it.
    level.boardScale = Vector3f(1.0f, 3.0f, 1.0f);
    // The field was set first, so TileMatrix already expects the new scale. The tile's own
    // transform is not touched: its renderer has to be recomputed because of a change in its
    // parent.
    level.board->GetTransformPtr()->SetLocalScale(level.boardScale);
    RenderFrame();
    level.ExpectBounds(level.tile, level.TileMatrix(), "the tile under a rescaled board");
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

TEST(RendererTypeRegistry, PreviousMatricesKeepOneFrameOfMotionAndNewRenderersHaveNone)
{
    Level level;
    MeshRenderer& ball = level.Renderer(level.ball);
    RenderFrame();
    // Without a frame before it, a new renderer takes its first matrix as the previous one too.
    // Otherwise it would seem to have jumped from wherever the unset matrix lies.
    ExpectSameMatrix(ball.GetPreviousWorldMatrix(), ball.GetCachedWorldMatrix(), "a new renderer has no motion");

    // This has to be a copy, because the next update overwrites the renderer's cached matrix.
    const Matrix4x4f before = ball.GetCachedWorldMatrix();
    level.ball->GetTransformPtr()->SetLocalPosition(Vector3f(4.0f, 0.0f, 0.0f));
    RenderFrame();
    ExpectSameMatrix(ball.GetPreviousWorldMatrix(), before, "moved in frame N: last frame's matrix");
    ExpectSameMatrix(ball.GetCachedWorldMatrix(), Level::BallMatrix(Vector3f(4.0f, 0.0f, 0.0f)), "frame N");
    // Nothing moved in this frame, so no new matrix is computed for the ball. The registry itself
    // must copy the current matrix over the previous one, or the ball would go on showing the
    // motion from 0 to 4.
    RenderFrame();
    ExpectSameMatrix(ball.GetPreviousWorldMatrix(), ball.GetCachedWorldMatrix(), "still in frame N+1");

    // Re-entering the scene counts as new again.
    ball.SetEnabled(false);
    // The move happens while the renderer is out of the scene. If its history survived, the
    // previous matrix would still be at x = 4 instead of -2.
    level.ball->GetTransformPtr()->SetLocalPosition(Vector3f(-2.0f, 0.0f, 0.0f));
    ball.SetEnabled(true);
    RenderFrame();
    ExpectSameMatrix(ball.GetPreviousWorldMatrix(), Level::BallMatrix(Vector3f(-2.0f, 0.0f, 0.0f)), "re-added");
}

// Drives WriteTransformData directly, without scene or registry. The stamp left by the last write
// is compared with the frame of the new one, and that decides whether the old matrix becomes the
// previous one.
TEST(RendererTypeRegistry, TheMotionVectorRuleOfTheTransformJobs)
{
    struct Case
    {
        const char* name;
        int32_t stamp;
        int32_t frame;
        bool previousIsOld;
    };
    // Stamp -1 means no history, so the new matrix fills both places. Stamp 4 in frame 5 moves the
    // old matrix to previous. Stamp 5 in frame 5 must leave the previous matrix alone, or a second
    // write would erase the motion of that frame.
    const Case cases[] = {{"new to the scene", -1, 5, false}, {"first update this frame", 4, 5, true}, {"again in the same frame", 5, 5, false}};
    for (const Case& c : cases)
    {
        MeshRenderer* renderer = CreateObject<MeshRenderer>();
        Matrix4x4f old = Level::BallMatrix(Vector3f(1.0f, 2.0f, 3.0f));
        renderer->WriteTransformData(c.stamp, old, AABB(), AABB(), 0);
        // The stamp is set explicitly, so each case starts from exactly the value in its row.
        renderer->SetTransformUpdateStamp(c.stamp);
        const Matrix4x4f previousBefore = renderer->GetPreviousWorldMatrix();
        Matrix4x4f now = Level::BallMatrix(Vector3f(-1.0f, 0.0f, 0.0f));
        renderer->WriteTransformData(c.frame, now, AABB(), AABB(), 0);
        EXPECT_EQ(renderer->GetTransformUpdateStamp(), c.frame) << c.name;
        if (c.previousIsOld)
            ExpectSameMatrix(renderer->GetPreviousWorldMatrix(), old, c.name);
        else if (c.stamp == -1)
            ExpectSameMatrix(renderer->GetPreviousWorldMatrix(), now, c.name);
        else
            ExpectSameMatrix(renderer->GetPreviousWorldMatrix(), previousBefore, c.name);
        DestroyObjectImmediately(renderer);
    }
}

TEST(RendererTypeRegistry, OneRendererIsBroughtUpToDateOnDemandWithoutWritingSceneBoundsOutsideTheScene)
{
    Level level;
    RenderFrame();
    RendererTypeRegistry& registry = GetRendererTypeRegistry();
    MeshRenderer& tile = level.Renderer(level.tile);
    EXPECT_TRUE(registry.IsRendererUpToDate(tile));
    level.tilePosition = Vector3f(0.0f, 5.0f, 0.0f);
    level.tile->GetTransformPtr()->SetLocalPosition(level.tilePosition);
    EXPECT_FALSE(registry.IsRendererUpToDate(tile));
    // No frame runs between the move and this line: the accessor itself has to notice the pending
    // change and compute the matrix.
    ExpectSameMatrix(tile.GetWorldMatrix(), level.TileMatrix(), "brought up to date by the accessor");
    EXPECT_TRUE(registry.IsRendererUpToDate(tile));

    // Out of the scene: the renderer's own data is computed, the scene's array is not touched.
    MeshRenderer& ball = level.Renderer(level.ball);
    // The array is copied after the tile was brought up to date and before the ball leaves, so the
    // later comparison shows just what computing the ball does to the scene.
    const std::vector<AABB> sceneBefore(GetRendererScene().GetBounds(), GetRendererScene().GetBounds() + GetRendererScene().GetNodeCount());
    ball.SetEnabled(false);
    // Outside the scene the renderer has no interest in its system: it is never up to date.
    EXPECT_FALSE(registry.IsRendererUpToDate(ball));
    level.ball->GetTransformPtr()->SetLocalPosition(Vector3f(7.0f, 0.0f, 0.0f));
    AABB world;
    ball.GetWorldAABB(world);
    const AABB expected = CornerBounds(level.mesh->GetLocalAABB(), Level::BallMatrix(Vector3f(7.0f, 0.0f, 0.0f)));
    ExpectNear(world.m_Center, expected.m_Center, "out of the scene");
    ExpectNear(world.m_Extent, expected.m_Extent, "out of the scene");
    // With the ball gone the tile is the one node left, which is why index 0 can be read below.
    ASSERT_EQ(GetRendererScene().GetNodeCount(), 1);
    ExpectNear(GetRendererScene().GetBounds()[0].m_Center, sceneBefore[size_t(tile.GetSceneHandle())].m_Center, "the other node");
}

TEST(RendererTypeRegistry, ATypeWithoutASystemStaysUnregisteredAndEveryLoopSkipsIt)
{
    // Every renderer class registers its type's transform job in the engine's registry; in one
    // where the particle renderer's type has none, no loop computes its renderers.
    EXPECT_TRUE(GetRendererTypeRegistry().IsRegistered(kRendererParticleSystem));
    // Nothing is registered in this local registry, so the type has no job here although the
    // engine's registry has one.
    RendererTypeRegistry registry;
    EXPECT_FALSE(registry.IsRegistered(kRendererParticleSystem));
    GameObject* object = CreateGameObject("particles", true, "Transform", "ParticleSystemRenderer", nullptr);
    Renderer* renderer = object->QueryComponent<Renderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->GetRendererType(), kRendererParticleSystem);
    // No frame of the engine's registry runs between here and the comparison, so a changed stamp
    // could come just from the calls on the local registry: on demand, by type and for all types.
    const int32_t stamp = renderer->GetTransformUpdateStamp();
    EXPECT_FALSE(registry.IsRendererUpToDate(*renderer));
    registry.UpdateRendererIfNeeded(*renderer, GetRendererScene());
    registry.UpdateType(GetRendererScene(), kRendererParticleSystem);
    registry.UpdateAll(GetRendererScene());
    EXPECT_EQ(renderer->GetTransformUpdateStamp(), stamp) << "nothing computed it";

    // A registry whose dispatch has no free system: the type is refused with one error.
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    std::vector<TransformChangeSystemHandle> fillers;
    LogCapture log;
    // Other systems already hold places in the shared dispatch, so the loop normally ends at the
    // first negative handle rather than at the maximum.
    for (int i = 0; i < TransformChangeDispatch::kMaxSystems; ++i)
    {
        TransformChangeSystemHandle id = dispatch.RegisterSystem("filler", 1);
        if (id < 0)
            break;
        fillers.push_back(id);
    }
    {
        // The inner scope destroys this registry before the fillers give their places back.
        RendererTypeRegistry full;
        EXPECT_FALSE(full.Register(kRendererLine, 0, nullptr, nullptr, nullptr, nullptr));
        EXPECT_FALSE(full.IsRegistered(kRendererLine));
        EXPECT_EQ(full.GetSystemID(kRendererLine), -1);
        // The refused type was offered with null functions, so the loop has to pass over it
        // without calling them.
        full.UpdateAll(GetRendererScene());
    }
    // The dispatch is shared by the whole process. Fillers left in it would make later
    // registrations fail.
    for (TransformChangeSystemHandle& id : fillers)
        dispatch.UnregisterSystem(id);
    bool named = false;
    for (const LogCapture::Entry& entry : log.Entries())
        named = named || entry.message.find("\"LineRenderer\"") != std::string::npos;
    EXPECT_TRUE(named) << log.Text();
    DestroyObjectImmediately(object);
}

TEST(RendererTypeRegistry, UpdateTypeCopiesAStoppedRendererOnlyAtItsFirstCallInAFrame)
{
    Level level;
    MeshRenderer& ball = level.Renderer(level.ball);
    RendererTypeRegistry& registry = GetRendererTypeRegistry();
    RenderFrame();
    level.ball->GetTransformPtr()->SetLocalPosition(Vector3f(3.0f, 0.0f, 0.0f));
    RenderFrame();
    const int32_t movedFrame = registry.GetCurrentFrame();
    ASSERT_EQ(ball.GetTransformUpdateStamp(), movedFrame);
    // The frame is advanced by hand instead of through RenderFrame, so that the UpdateType call
    // below is the one that does the copying.
    registry.AdvanceFrame();
    registry.UpdateType(GetRendererScene(), kRendererMesh);
    ExpectSameMatrix(ball.GetPreviousWorldMatrix(), ball.GetCachedWorldMatrix(), "copied at the first call");
    // The stamp stays on the moved frame while the matrix changes: a second copy would show.
    const Matrix4x4f copied = ball.GetPreviousWorldMatrix();
    // Writing with the frame already in the stamp leaves the previous matrix alone. The current
    // one is now at x = 9 and the previous one at x = 3, so another copy would turn 3 into 9.
    ball.WriteTransformData(movedFrame, Level::BallMatrix(Vector3f(9.0f, 0.0f, 0.0f)), AABB(), AABB(), 0);
    registry.UpdateType(GetRendererScene(), kRendererMesh);
    ExpectSameMatrix(ball.GetPreviousWorldMatrix(), copied, "not copied again in the same frame");
    // UpdateAll in the same frame copies every type once more (its own bookkeeping), then the
    // next frame starts afresh.
    registry.UpdateAll(GetRendererScene());
    ExpectSameMatrix(ball.GetPreviousWorldMatrix(), ball.GetCachedWorldMatrix(), "UpdateAll's copy");
}

TEST(RendererTypeRegistry, ARendererMovedIntoARemovedNodesPlaceStillGetsItsPreviousMatrixCopied)
{
    Level level;
    // Created after the level, so that its node is the last in the scene. That is the node which
    // fills the gap when another one leaves.
    GameObject* extra = CreateGameObject("extra", true, "Transform", "MeshRenderer", nullptr);
    MeshRenderer& moved = level.Renderer(extra);
    moved.SetSharedMesh(level.mesh->GetInstanceID());
    MeshRenderer& tile = level.Renderer(level.tile);
    RenderFrame();
    // The tile stays still from here; the extra renderer moves once, then its node takes the
    // tile's place when the tile leaves the scene.
    extra->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 6.0f, 0.0f));
    RenderFrame();
    // Kept from before the removal, to prove below that the extra renderer landed on exactly this
    // handle.
    const int32_t tileHandle = tile.GetSceneHandle();
    ASSERT_EQ(moved.GetSceneHandle(), GetRendererScene().GetNodeCount() - 1);
    ASSERT_LT(tileHandle, moved.GetSceneHandle());
    tile.SetEnabled(false);
    ASSERT_EQ(moved.GetSceneHandle(), tileHandle);
    // The extra renderer did not move in this frame, so its previous matrix has to be copied. A
    // record of moved renderers that still used its old handle would miss it and leave the
    // previous matrix at the origin.
    RenderFrame();
    ExpectSameMatrix(moved.GetPreviousWorldMatrix(), Level::BallMatrix(Vector3f(0.0f, 6.0f, 0.0f)), "stopped after one move, in a new node");
    DestroyObjectImmediately(extra);
}
