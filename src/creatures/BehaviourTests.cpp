/*
 * Tells a behaviour's class by double dispatch: Accept calls the Visit overload of the behaviour's
 * own class, which compares its test values with the wanted one. ItBase has no override here, so
 * it matches no test.
 */
#include "creatures/BehaviourTests.h"

namespace {

// The visitor of one type test: found for the visited classes the test names.
class TypeTest : public BehaviourVisitor {
public:
    explicit TypeTest(BehaviourTest test) : test_(test) {}

    void Visit(ItWander&) override { Match(BehaviourTest::Wander); }
    // Two calls because test_ holds one value: FollowPath and PathOrStage both find this class,
    // GoOnStage does not.
    void Visit(ItFollowPath&) override {
        Match(BehaviourTest::FollowPath);
        Match(BehaviourTest::PathOrStage);
    }
    void Visit(ItGoOnStage&) override {
        Match(BehaviourTest::GoOnStage);
        Match(BehaviourTest::PathOrStage);
    }
    void Visit(ItPlayAnim&) override { Match(BehaviourTest::PlayAnim); }
    void Visit(ItAttack&) override { Match(BehaviourTest::Attack); }
    void Visit(ItEscape&) override { Match(BehaviourTest::Escape); }
    void Visit(ItEatingFish&) override { Match(BehaviourTest::EatingFish); }
    void Visit(ItSpeedUp&) override { Match(BehaviourTest::SpeedUp); }

private:
    // Only ever sets found, so a second call cannot undo an earlier match.
    void Match(BehaviourTest test) {
        if (test == test_) {
            found = true;
        }
    }

    BehaviourTest test_;
};

} // namespace

bool MatchesTest(Behaviour& behaviour, BehaviourTest test) {
    TypeTest visitor(test);
    behaviour.Accept(visitor);
    return visitor.found;
}
