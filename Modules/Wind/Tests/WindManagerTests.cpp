#include "Modules/Wind/WindManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
    // Zones on game objects of their own, linked into a list of the test's own.
    class WindTest : public ::testing::Test
    {
    protected:
        void SetUp() override { m_Zones.reserve(8); } // zones are handed out by reference
        void TearDown() override
        {
            for (GameObject* gameObject : m_GameObjects)
                DestroyObjectImmediately(gameObject);
        }
        WindZone& AddZone(int32_t mode, float radius, float strength, const Vector3f& position,
                          const Quaternionf& rotation = Quaternionf::identity())
        {
            GameObject* gameObject = CreateGameObject("Wind Zone", true, "Transform", nullptr);
            gameObject->QueryComponent<Transform>()->SetPositionAndRotation(position, rotation);
            m_GameObjects.push_back(gameObject);
            m_Zones.push_back(WindZone{gameObject, mode, radius, strength});
            return m_Zones.back();
        }
        const WindZoneNode* List()
        {
            m_Nodes.resize(m_Zones.size() + 1);
            WindZoneNode& head = m_Nodes[0];
            head = {&head, &head, nullptr};
            for (size_t i = 0; i < m_Zones.size(); ++i)
            {
                WindZoneNode& node = m_Nodes[i + 1];
                node = {head.previous, &head, &m_Zones[i]};
                head.previous->next = &node;
                head.previous = &node;
            }
            return &head;
        }

        std::vector<GameObject*> m_GameObjects;
        std::vector<WindZone> m_Zones;
        std::vector<WindZoneNode> m_Nodes;
    };

    const AABB kUnitBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
}

TEST_F(WindTest, TheEngineListIsEmptyAndAnEmptyListGivesNoWind)
{
    const WindZoneNode* engineList = GetWindZoneList();
    ASSERT_NE(engineList, nullptr);
    EXPECT_EQ(engineList->next, engineList);
    EXPECT_EQ(engineList->previous, engineList);
    for (int32_t mode : {0, 1})
    {
        const Vector3f wind = ComputeTotalWind(engineList, AABB(Vector3f(5.0f, -3.0f, 2.0f), Vector3f(4.0f, 4.0f, 4.0f)), mode);
        EXPECT_EQ(wind.x, 0.0f);
        EXPECT_EQ(wind.y, 0.0f);
        EXPECT_EQ(wind.z, 0.0f);
    }
}

TEST_F(WindTest, SphericalZonesActWithinTheirRadiusWithFullStrength)
{
    const struct
    {
        float radius;
        float distance; // from the zone to the box's +x face
        bool acts;
    } cases[] = {{10.0f, 10.0f, false}, {10.0f, 12.0f, false}, {10.0f, 5.0f, true}, {10.0f, 0.0f, true},
                 {0.0f, 5.0f, false},   {-2.0f, 0.0f, false}};
    for (const auto& c : cases)
    {
        WindZone& zone = AddZone(1, c.radius, 3.0f, Vector3f(1.0f + c.distance, 0.0f, 0.0f));
        WindForce force = {Vector3f(9.0f, 9.0f, 9.0f), 9.0f};
        EXPECT_EQ(ComputeWindZoneForce(zone, kUnitBox, force), c.acts) << c.radius << " at " << c.distance;
        if (c.acts)
        {
            EXPECT_EQ(force.strength, 3.0f) << "the falloff only decides whether the zone acts";
            // Towards a point a quarter of the box's height (2) above its centre.
            const Vector3f expected = Normalize(Vector3f(0.0f, 0.5f, 0.0f) - Vector3f(1.0f + c.distance, 0.0f, 0.0f));
            EXPECT_NEAR(force.direction.x, expected.x, 1e-6f);
            EXPECT_NEAR(force.direction.y, expected.y, 1e-6f);
        }
        else
        {
            EXPECT_EQ(force.strength, 9.0f) << "untouched";
        }
    }
}

TEST_F(WindTest, ZoneAtTheTargetPointGivesNoDirectionRatherThanNaN)
{
    WindZone& zone = AddZone(1, 4.0f, 2.0f, Vector3f(0.0f, 0.5f, 0.0f));
    WindForce force;
    ASSERT_TRUE(ComputeWindZoneForce(zone, kUnitBox, force));
    EXPECT_EQ(force.direction.x, 0.0f);
    EXPECT_EQ(force.direction.y, 0.0f);
    EXPECT_EQ(force.direction.z, 0.0f);
    EXPECT_EQ(force.strength, 2.0f);
}

TEST_F(WindTest, DirectionalZonesBlowAlongTheirForwardAxisAtAnyDistance)
{
    // Turned 90 degrees about y: forward (0, 0, 1) becomes (1, 0, 0).
    AddZone(0, 0.0f, 2.0f, Vector3f(1000.0f, 0.0f, 0.0f), EulerToQuaternion(Vector3f(0.0f, 1.5707964f, 0.0f)));
    WindForce force;
    ASSERT_TRUE(ComputeWindZoneForce(m_Zones[0], kUnitBox, force));
    EXPECT_NEAR(force.direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(force.direction.z, 0.0f, 1e-5f);
    EXPECT_EQ(force.strength, 2.0f);
}

TEST_F(WindTest, TotalWindSumsTheZonesOfTheAskedModeOnly)
{
    AddZone(0, 0.0f, 2.0f, Vector3f(50.0f, 0.0f, 0.0f));            // forward (0, 0, 1) × 2
    AddZone(0, 0.0f, 1.0f, Vector3f(-50.0f, 0.0f, 0.0f));           // forward (0, 0, 1) × 1
    AddZone(1, 10.0f, 4.0f, Vector3f(3.0f, 0.5f, 0.0f));            // towards -x × 4
    AddZone(1, 10.0f, 8.0f, Vector3f(40.0f, 0.0f, 0.0f));           // out of reach
    AddZone(7, 10.0f, 5.0f, Vector3f(0.0f, 0.5f, -3.0f));           // another spherical mode
    const WindZoneNode* list = List();

    const Vector3f directional = ComputeTotalWind(list, kUnitBox, 0);
    EXPECT_NEAR(directional.x, 0.0f, 1e-6f);
    EXPECT_NEAR(directional.z, 3.0f, 1e-6f);
    const Vector3f spherical = ComputeTotalWind(list, kUnitBox, 1);
    EXPECT_NEAR(spherical.x, -4.0f, 1e-6f);
    EXPECT_NEAR(spherical.z, 0.0f, 1e-6f);
    const Vector3f seventh = ComputeTotalWind(list, kUnitBox, 7);
    EXPECT_NEAR(seventh.z, 5.0f, 1e-6f);
    const Vector3f none = ComputeTotalWind(list, kUnitBox, 2);
    EXPECT_EQ(none.x + none.y + none.z, 0.0f);
}
