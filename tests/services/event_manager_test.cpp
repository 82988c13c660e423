// Analytics events: names, parameters in order, and the standard event after a stage finish.
#include "services/event_manager.h"

#include <gtest/gtest.h>

namespace qd {
namespace {

// Calls the event helpers directly and reads what they left in the analytics log, comparing names,
// parameters and the flag for standard events. Each test makes its own GameContext first, and the
// exact event counts rely on the log starting empty with it.
TEST(EventManager, StageFinishSendsItsParametersInOrderThenTheLevelAchievedEvent) {
    GameContext ctx;
    // The arguments map in order: stage "12", time 95, success 0, gold gained 30, gold spent 50,
    // gold held 420. The values all differ, so a swapped pair would show.
    EventManager::StageFinish("12", 95, 0, 30, 50, 420);
    auto& events = AnalyticsLog::Instance().events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "s_stage_finish");
    EXPECT_FALSE(events[0].standard);
    const EventParams want = {{"s_stage", std::string("12")},
                              {"s_time", 95},
                              {"s_success", 0},
                              {"s_get_gold", 30},
                              {"s_out_gold", 50},
                              {"s_gold_num", 420}};
    EXPECT_EQ(events[0].params, want);
    // Sent although success is 0, so this event follows a failed stage too.
    EXPECT_EQ(events[1].name, "fb_mobile_level_achieved");
    EXPECT_TRUE(events[1].standard);
    EXPECT_EQ(events[1].params, (EventParams{{"fb_level", std::string("12")}}));
}

// The four calls run back to back: the banner request carries no parameters, so anything left over
// from GameStart would appear in it.
TEST(EventManager, EachEventStartsFromAnEmptyParameterList) {
    GameContext ctx;
    EventManager::GameStart("3", "home");
    EventManager::RequestAd(VornixEventName::s_banner_request);
    EventManager::SendNetState(true);
    EventManager::VideoClick("coin");
    auto& events = AnalyticsLog::Instance().events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].params,
              (EventParams{{"s_stage", std::string("3")}, {"s_position", std::string("home")}}));
    EXPECT_EQ(events[1].name, "s_banner_request");
    EXPECT_TRUE(events[1].params.empty());
    // The bool is sent as the number 1.
    EXPECT_EQ(events[2].params, (EventParams{{"connect", 1}}));
    EXPECT_EQ(events[3].name, "s_video_click");
    EXPECT_EQ(events[3].params, (EventParams{{"s_type", std::string("coin")}, {"s_stage", std::string("0")}}))
        << "no level running: stage 0";
}

}  // namespace
}  // namespace qd
