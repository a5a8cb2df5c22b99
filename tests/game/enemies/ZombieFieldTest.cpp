// The zombie field's grid answers against a plain walk of its list, on random fields that move,
// lose members and have members freed under them.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "enemies/Zombie.h"
#include "enemies/ZombieField.h"
#include "platform/scene/World.h"

namespace hd {
namespace {

// The walk the grid stands in for: list order, live entries, not `except`, strictly closer.
Zombie* WalkFirst(const ZombieField& field, Vec3 p, float distance, const Transform* except) {
    for (const Ref<Zombie>& r : field) {
        Zombie* z = r.Get();
        if (z && z->VarTransform.Get() != except && Distance2D(z->VarTransform->Position(), p) < distance) return z;
    }
    return nullptr;
}

std::vector<Zombie*> WalkWithin(const ZombieField& field, Vec3 p, float reach) {
    std::vector<Zombie*> found;
    for (const Ref<Zombie>& r : field) {
        Zombie* z = r.Get();
        if (z && !(Distance2D(p, z->VarTransform->Position()) > reach)) found.push_back(z);
    }
    return found;
}

class ZombieFieldTest : public ::testing::Test {
protected:
    // Zombies that never update: the field is all that is under test.
    Zombie& Spawn(Vec3 at) {
        SceneObject& o = world.Create("Zombie");
        o.Trans().SetPosition(at);
        Zombie& z = o.Add<Zombie>();
        z.VarTransform = Ref<Transform>(o.Trans());
        z.VarGO = Ref<SceneObject>(o);
        z.SetEnabled(false);
        return z;
    }
    Vec3 RandomPoint(float half) {
        std::uniform_real_distribution<float> u(-half, half);
        return {u(rng), u(rng), 0};
    }
    Zombie& Listed(std::size_t i) { return *field[i].Get(); }
    std::size_t Pick() { return std::uniform_int_distribution<std::size_t>(0, field.size() - 1)(rng); }

    // Asks both ways at random points, at each listed zombie (itself excluded) and on cell edges.
    void ExpectSameAnswers(float half) {
        const float distances[] = {0.1f, 0.6f, 2.3f, 0.0f, 1e9f, INFINITY};
        std::vector<Vec3> points;
        for (int i = 0; i < 60; ++i) points.push_back(RandomPoint(half));
        for (int i = -4; i <= 4; ++i) points.push_back({i * PointGrid<int>::CellSize, -i * PointGrid<int>::CellSize, 0});
        for (Vec3 p : points) {
            for (float d : distances) {
                ASSERT_EQ(field.FirstCloserThan(p, d), WalkFirst(field, p, d, nullptr)) << p.x << "," << p.y << " d " << d;
                ASSERT_EQ(field.Within(p, d), WalkWithin(field, p, d)) << p.x << "," << p.y << " d " << d;
            }
        }
        for (const Ref<Zombie>& r : field) {
            Zombie* z = r.Get();
            if (!z) continue;
            Vec3 at = z->VarTransform->Position();
            ASSERT_EQ(field.FirstCloserThan(at, 0.1f, z->VarTransform.Get()),
                      WalkFirst(field, at, 0.1f, z->VarTransform.Get()));
        }
    }

    World world;
    ZombieField field;
    std::mt19937 rng{7};
};

struct FieldCase {
    const char* Name;
    int Count;
    float Half;  // zombies lie in a square of twice this side
    int Stacked;  // zombies put exactly on another one
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.Name; }

class RandomFields : public ZombieFieldTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(RandomFields, GridAnswersAsTheListWalkThroughMovesRemovalsAndFrees) {
    const FieldCase& c = GetParam();
    for (int i = 0; i < c.Count; ++i) field.emplace_back(&Spawn(RandomPoint(c.Half)));
    for (int i = 0; i < c.Stacked; ++i) field.emplace_back(&Spawn(Listed(Pick()).VarTransform->Position()));
    ExpectSameAnswers(c.Half);

    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < c.Count / 2; ++i) {
            Transform& t = *Listed(Pick()).VarTransform;
            switch (i % 3) {
                case 0: t.SetPosition(RandomPoint(c.Half)); break;
                case 1: t.Translate({0.07f, -0.04f, 0}); break;
                default: t.SetRotation(static_cast<float>(i * 37)); break;
            }
        }
        std::vector<Ref<Zombie>> expected = field.List();
        for (int i = 0; i < c.Count / 10 && !field.empty(); ++i) {
            Zombie& gone = Listed(Pick());
            std::erase_if(expected, [&](const Ref<Zombie>& r) { return r.Is(&gone); });
            field.Remove(gone);
        }
        ASSERT_EQ(field.List(), expected) << "removal keeps the order of the others";
        ExpectSameAnswers(c.Half);
    }

    // Freed while still listed: the list keeps an empty reference and the grid skips it.
    world.Destroy(Listed(0).Object());
    world.Frame(1.0 / 60);
    EXPECT_FALSE(field.List()[0]);
    ExpectSameAnswers(c.Half);
    for (int i = 0; i < 5; ++i) field.emplace_back(&Spawn(RandomPoint(c.Half)));
    ExpectSameAnswers(c.Half);
}

INSTANTIATE_TEST_SUITE_P(Fields, RandomFields,
                         ::testing::Values(FieldCase{"Sparse", 60, 20, 0}, FieldCase{"Crowded", 400, 3, 40},
                                           FieldCase{"AroundTheOrigin", 200, 0.6f, 20}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ZombieFieldTest, ClearingAndLeavingStopTheFieldListening) {
    Zombie& a = Spawn({1, 1, 0});
    {
        ZombieField gone;
        gone.emplace_back(&a);
        gone.emplace_back(&Spawn({2, 2, 0}));
    }
    a.VarTransform->SetPosition({3, 3, 0});  // a listener left behind would be called here, freed

    field.emplace_back(&a);
    ZombieField copy(field);
    EXPECT_TRUE(copy.empty()) << "a copy holds configuration only";
    field.clear();
    a.VarTransform->SetPosition({4, 4, 0});
    EXPECT_EQ(field.FirstCloserThan({4, 4, 0}, 1), nullptr);
    field.emplace_back(&a);
    EXPECT_EQ(field.FirstCloserThan({4, 4, 0}, 1), &a) << "listed again after a clear";
    field.Remove(a);
    field.Remove(a);
    EXPECT_TRUE(field.empty());
}

}  // namespace
}  // namespace hd
