#pragma once

#include "console/host.h"
#include "hosts/serve/screen_feed.h"

namespace hosts {

// Stands between the emulated PC and the host that shows it, and hands a
// copy of every screen and speaker change to the live server as well: the
// screen as the hall sees it, the board without what lies over it. The
// host beneath does everything else exactly as it would alone.
class ServingHost final : public console::Host {
public:
    ServingHost(console::Host& shown, ScreenFeed& feed) : shown_(shown), feed_(feed) {}

    std::chrono::nanoseconds Now() override { return shown_.Now(); }
    void WaitForInput(std::chrono::nanoseconds deadline) override { shown_.WaitForInput(deadline); }
    void PumpInput(console::Keyboard& keyboard) override { shown_.PumpInput(keyboard); }
    void Present(const console::TextScreen& screen) override {
        shown_.Present(screen);
        feed_.Publish(screen.ForHall());
    }
    void Speaker(const console::ToneEvent& event) override {
        shown_.Speaker(event);
        feed_.PublishTone(event);
    }

private:
    console::Host& shown_;
    ScreenFeed& feed_;
};

}  // namespace hosts
