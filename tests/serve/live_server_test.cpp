#include <gtest/gtest.h>

#include <string>

#include "hosts/serve/live_events.h"
#include "hosts/serve/live_routes.h"
#include "hosts/serve/screen_feed.h"

namespace hosts {
namespace {

TEST(RouteOf, OnlyThreeResourcesAndTwoMethods) {
    struct Case {
        const char* method;
        const char* target;
        LiveRoute route;
    };
    const Case cases[] = {
        {"GET", "/", LiveRoute::Page},
        {"HEAD", "/", LiveRoute::Page},
        {"GET", "/screen", LiveRoute::Screen},
        {"GET", "/screen?now=1", LiveRoute::Screen},
        {"GET", "/events", LiveRoute::Events},
        {"HEAD", "/events", LiveRoute::Events},
        {"GET", "/events/", LiveRoute::NotFound},
        {"GET", "/Screen", LiveRoute::NotFound},
        {"GET", "/../etc/passwd", LiveRoute::NotFound},
        {"GET", "/screen/../../etc/passwd", LiveRoute::NotFound},
        {"GET", "//screen", LiveRoute::NotFound},
        {"GET", "", LiveRoute::NotFound},
        {"GET", "http://example.com/", LiveRoute::NotFound},
        {"POST", "/", LiveRoute::MethodNotAllowed},
        {"get", "/", LiveRoute::MethodNotAllowed},
        {"OPTIONS", "*", LiveRoute::MethodNotAllowed},
    };
    for (const auto& c : cases) EXPECT_EQ(RouteOf(c.method, c.target), c.route) << c.method << " " << c.target;
}

TEST(AppendBase64, StandardAlphabetAndPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\x01", "//4B"},
    };
    for (const auto& [bytes, text] : cases) {
        std::string out;
        AppendBase64(out, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(out, text) << bytes;
    }
}

ScreenCopy BlankScreen() {
    ScreenCopy screen;
    for (size_t i = 0; i < screen.cells.size(); i += 2) {
        screen.cells[i] = ' ';
        screen.cells[i + 1] = 0x07;
    }
    return screen;
}

TEST(EncodeChangeEvent, RunsOfChangedCellsJoinAcrossShortGaps) {
    const ScreenCopy before = BlankScreen();
    ScreenCopy after = before;
    EXPECT_EQ(EncodeChangeEvent(before, after), "");
    after.cells[0] = 'A';           // cell 0
    after.cells[2 * 4 + 1] = 0x0F;  // cell 4: within four cells, the same run
    after.cells[2 * 100] = 'B';     // cell 100: a run of its own
    std::string run1, run2;
    AppendBase64(run1, after.cells.data(), 10);
    AppendBase64(run2, after.cells.data() + 200, 2);
    EXPECT_EQ(EncodeChangeEvent(before, after),
              "event: change\ndata: {\"cursor\":[0,0,1,6,7],\"shape\":[6,8,8],\"mono\":0,\"runs\":[[0,\"" + run1 + "\"],[100,\"" + run2 +
                  "\"]]}\n\n");
}

TEST(EncodeChangeEvent, TheCursorAloneIsAChange) {
    const ScreenCopy before = BlankScreen();
    ScreenCopy after = before;
    after.shown.cursor_visible = false;
    after.shown.cursor_row = 24;
    EXPECT_EQ(EncodeChangeEvent(before, after), "event: change\ndata: {\"cursor\":[0,24,0,6,7],\"shape\":[6,8,8],\"mono\":0,\"runs\":[]}\n\n");
}

TEST(EncodeSoundEvent, MillisecondsAndTheTimersFrequency) {
    using namespace std::chrono_literals;
    console::ToneEvent on;
    on.time = 1'234'567ns;
    on.on = true;
    on.asked_hz = 1000;
    on.divisor = 1193;  // 1193182 / 1000
    console::ToneEvent off;
    off.time = 3'000'000ns;
    EXPECT_EQ(EncodeSoundEvent({on, off}), "event: sound\ndata: {\"tones\":[[1.234,1000.15],[3.000,0.00]]}\n\n");
}

TEST(ScreenFeed, GivesTheNewestScreenOnceAndEveryTone) {
    ScreenFeed feed;
    ScreenCopy taken;
    EXPECT_FALSE(feed.TakeScreen(taken));
    ScreenCopy first = BlankScreen(), second = BlankScreen();
    first.cells[0] = '1';
    second.cells[0] = '2';
    feed.Publish(first.View());
    feed.Publish(second.View());
    ASSERT_TRUE(feed.TakeScreen(taken));
    EXPECT_EQ(taken.cells[0], '2');
    EXPECT_FALSE(feed.TakeScreen(taken));

    std::vector<console::ToneEvent> tones;
    for (size_t i = 0; i < ScreenFeed::kToneCapacity + 10; ++i) {
        console::ToneEvent tone;
        tone.asked_hz = static_cast<int>(i);
        feed.PublishTone(tone);
    }
    feed.TakeTones(tones);
    ASSERT_EQ(tones.size(), ScreenFeed::kToneCapacity);  // the ones past a full ring are dropped
    EXPECT_EQ(tones.front().asked_hz, 0);
    EXPECT_EQ(tones.back().asked_hz, static_cast<int>(ScreenFeed::kToneCapacity - 1));
}

}  // namespace
}  // namespace hosts
