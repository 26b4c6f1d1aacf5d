/*
 * Casts rays at colliders in a scene and checks which one is hit, where, and what is left in the
 * record after a miss. The fixture supplies an engine, a scene and a helper that places objects;
 * each test attaches colliders and calls the static Raycast. No test steps the engine, so
 * positions, sizes and enabled states must count as soon as they are set.
 */
#include "engine/physics/physics.hpp"

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene.hpp"

namespace {

using engine::Physics;
using engine::Ray;
using engine::RaycastHit;
using engine::Vector3;

class PhysicsTest : public ::testing::Test {
protected:
    // The local handle ends with this call, so the returned pointer relies on the scene to keep
    // the object alive.
    engine::GameObject* Object(Vector3 pos) {
        auto go = engine::GameObject::Create("o", scene.get());
        go->transform()->SetPosition(pos);
        return go.get();
    }
    engine::Engine eng;
    std::shared_ptr<engine::Scene> scene = eng.CreateScene("s");
};

void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST_F(PhysicsTest, NearestHitGivesColliderPointNormalAndDistance) {
    auto* box_go = Object({0, 0, 10});
    auto* box = box_go->AddComponent<engine::BoxCollider>().get();
    box->size = {2, 2, 2};
    auto* sphere = Object({0, 0, 5})->AddComponent<engine::SphereCollider>().get();
    sphere->radius = 1;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    // The sphere's surface starts at z = 5 - 1 = 4 and the box's face at 10 - 1 = 9, so the sphere
    // is nearer although the box was added first.
    EXPECT_EQ(hit.collider, sphere);
    ExpectNear(hit.point, {0, 0, 4});
    ExpectNear(hit.normal, {0, 0, -1});
    EXPECT_NEAR(hit.distance, 4, 1e-4);
    // A disabled collider no longer takes part, which uncovers the box behind it.
    sphere->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_EQ(hit.transform(), box_go->transform());
    ExpectNear(hit.point, {0, 0, 9});
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, 8.5f));  // beyond the limit
}

TEST_F(PhysicsTest, BoxesFollowRotationAndScale) {
    auto* go = Object({5, 0, 0});
    go->transform()->SetLocalEulerAngles({0, 0, 45});
    go->transform()->SetLocalScale({2, 2, 2});
    go->AddComponent<engine::BoxCollider>();  // unit box, scaled to 2
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {1, 0, 0}), hit));
    // A square turned 45 degrees presents its corner: half-diagonal sqrt(2).
    EXPECT_NEAR(hit.distance, 5 - std::sqrt(2.f), 1e-4);
}

TEST_F(PhysicsTest, MissesGiveFalseAndAnEmptyRecord) {
    Object({0, 10, 0})->AddComponent<engine::SphereCollider>();
    RaycastHit hit;
    // A stale value, so that the zero expected below shows that a miss resets the record.
    hit.distance = 99;
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {1, 0, 0}), hit));
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_EQ(hit.distance, 0);
    EXPECT_FALSE(Physics::Raycast(Ray{}, hit));  // no direction
}

TEST_F(PhysicsTest, TriggersAreHitUnlessTheQueryIgnoresThem) {
    auto* s = Object({0, 0, 3})->AddComponent<engine::SphereCollider>().get();
    s->isTrigger = true;
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    // Same ray and same collider as above; with no limit on the distance, only the trigger setting
    // can turn the hit into a miss.
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, INFINITY, Physics::DefaultRaycastLayers,
                                  engine::QueryTriggerInteraction::Ignore));
}

}  // namespace
