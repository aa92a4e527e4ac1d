// The speaker's life over a sound output that, like a file writer, has no
// pacing of its own: changes made in real time land on their samples, the
// output keeps to the clock, the device is open only while there is sound,
// and a missing device is said once.

#include "hosts/common/speaker.h"
#include "hosts/common/speaker_wave.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "said.h"
#include "speaker_pulses.h"
#include "wave_analysis.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using sound_test::Off;
using sound_test::On;
using sound_test::Said;

// What a RecordingOutput heard, kept beyond the output (the speaker owns it).
struct Recording {
    bool start_fails = false;
    std::atomic<bool> open_fails{false};
    std::atomic<int> opens_tried{0};
    std::mutex mutex;
    int starts = 0;
    int stops = 0;
    std::vector<std::vector<int16_t>> openings;  // the samples of each opening, in order

    std::vector<int16_t> Opening(size_t index) {
        std::lock_guard lock(mutex);
        return index < openings.size() ? openings[index] : std::vector<int16_t>{};
    }
    size_t Openings() {
        std::lock_guard lock(mutex);
        return openings.size();
    }
};

// Asks for samples as fast as the speaker gives them, as SDL's disk driver
// and ALSA's file plugin do.
class RecordingOutput : public hosts::SoundOutput {
public:
    explicit RecordingOutput(std::shared_ptr<Recording> recording) : recording_(std::move(recording)) {}

    bool Start(std::string& why_not) override {
        std::lock_guard lock(recording_->mutex);
        ++recording_->starts;
        if (recording_->start_fails) why_not = "no sound system here";
        return !recording_->start_fails;
    }
    int Open(int, int buffer_samples, Fill fill, std::string& why_not) override {
        ++recording_->opens_tried;
        if (recording_->open_fails) {
            why_not = "no device here";
            return 0;
        }
        fill_ = std::move(fill);
        buffer_samples_ = buffer_samples;
        std::lock_guard lock(recording_->mutex);
        recording_->openings.emplace_back();
        return 2 * buffer_samples;
    }
    void Run() override {
        running_ = true;
        thread_ = std::thread([this] {
            std::vector<int16_t> buffer(static_cast<size_t>(buffer_samples_));
            while (running_) {
                fill_(buffer.data(), buffer_samples_);
                std::lock_guard lock(recording_->mutex);
                auto& heard = recording_->openings.back();
                heard.insert(heard.end(), buffer.begin(), buffer.end());
            }
        });
    }
    void Close() override {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    void Stop() override {
        std::lock_guard lock(recording_->mutex);
        ++recording_->stops;
    }

private:
    std::shared_ptr<Recording> recording_;
    Fill fill_;
    int buffer_samples_ = 0;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

std::unique_ptr<hosts::Speaker> MakeSpeaker(const std::shared_ptr<Recording>& recording, Clock::time_point epoch,
                                            bool mute = false, hosts::Speaker::Say say = hosts::Speaker::SayOnStandardError,
                                            hosts::Speaker::FirstTry first_try = hosts::Speaker::FirstTry::AtTheFirstTone) {
    return std::make_unique<hosts::Speaker>(mute, std::make_unique<RecordingOutput>(recording), epoch, std::move(say),
                                            first_try);
}

TEST(Speaker, PulsesMadeInRealTimeLandOnTheirSamplesAndKeepToTheClock) {
    auto recording = std::make_shared<Recording>();
    auto epoch = Clock::now();
    std::vector<console::ToneEvent> made;  // what the program did, with its times
    {
        auto speaker = MakeSpeaker(recording, epoch);
        ASSERT_TRUE(speaker->Audible());
        ASSERT_TRUE(sound_test::OpenWithSilence(*speaker, epoch));
        std::this_thread::sleep_for(50ms);
        made = sound_test::PlaySweeps(*speaker, epoch, 25);
        std::this_thread::sleep_for(100ms);
    }
    auto elapsed = Clock::now() - epoch;
    ASSERT_EQ(recording->Openings(), 1u);
    auto signal = recording->Opening(0);
    auto analysis = sound_test::FindPulses(signal, 48000, {1000, 1500, 2000, 2500});
    ASSERT_GT(analysis.first_sound, 0);
    // Held to the clock: an output that asks as fast as it can has the sound
    // end no later than the time passed and the latency allow.
    double elapsed_samples = std::chrono::duration<double>(elapsed).count() * 48000;
    EXPECT_LT(static_cast<double>(analysis.last_sound), elapsed_samples + 0.1 * 48000);
    ASSERT_EQ(made.size(), 200u);
    sound_test::ExpectExactSweeps(analysis, made);

    // The same changes rendered offline, with no device and no threads, and
    // put where the sound starts: every change must be in its sample. The
    // device's mapping puts the first change somewhere within its first
    // sample, half a sample either way; of 500 offsets the best must match.
    int least_differing = -1;
    for (int step = 0; step < 500; ++step) {
        auto offset = std::chrono::nanoseconds((step - 250) * 1'000'000'000LL / (48000 * 500));
        hosts::SpeakerWave offline(48000, 0ns, made.front().time - offset);
        for (const auto& event : made) offline.Add(event);
        std::vector<int16_t> expected(static_cast<size_t>(analysis.last_sound - analysis.first_sound + 480));
        offline.Render(expected.data(), static_cast<int>(expected.size()), 0ns);
        int differing = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            auto at = static_cast<size_t>(analysis.first_sound) + i;
            if (at >= signal.size() || signal[at] != expected[i]) ++differing;
        }
        if (least_differing < 0 || differing < least_differing) least_differing = differing;
    }
    // A change that falls just between two samples may round either way,
    // moving that one edge by a sample.
    EXPECT_LE(least_differing, 30);
    // Ten half-waves of whole samples each measure 2500 Hz to a few tenths of a per cent.
    EXPECT_NEAR(analysis.measured_hz[3], 1193182.0 / 477, 0.005 * 2500);
}

// A silent speaker keeps no device open (its thread would wake a hundred
// times a second to play nothing); the next change opens it again with that
// change on its own sample, even one that waited for the opening, so the
// first pulse is still 2 ms.
TEST(Speaker, ClosesInSilenceAndOpensAgainAtTheNextChangeOnItsOwnSample) {
    auto recording = std::make_shared<Recording>();
    auto epoch = Clock::now();
    auto speaker = MakeSpeaker(recording, epoch);
    ASSERT_TRUE(speaker->Audible());
    EXPECT_FALSE(speaker->DeviceOpen()) << "opened before any sound";
    auto pulse = [&](std::chrono::nanoseconds at) {
        speaker->Play(On(at, 1000));
        speaker->Play(Off(at + 2ms));
    };
    auto wait_closed = [&] {
        auto until = Clock::now() + 3s;
        while (speaker->DeviceOpen() && Clock::now() < until) std::this_thread::sleep_for(20ms);
        return !speaker->DeviceOpen();
    };
    // Changes stamped on the program's time, up to the leeway behind the wall.
    pulse(Clock::now() - epoch - 5ms);
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(speaker->DeviceOpen());
    EXPECT_TRUE(wait_closed()) << "still open after a silence";
    pulse(Clock::now() - epoch - console::kSpeakerLeeway + 1ms);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(speaker->DeviceOpen());
    EXPECT_TRUE(wait_closed());
    ASSERT_EQ(recording->Openings(), 2u);
    for (size_t opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        auto analysis = sound_test::FindPulses(recording->Opening(opening), 48000, {1000});
        ASSERT_EQ(analysis.pulses.size(), 1u);
        EXPECT_EQ(analysis.pulses[0].samples, 96);
    }
}

// A tone that ends just before the program does is heard whole.
TEST(Speaker, LastChangesSoundBeforeTheEnd) {
    auto recording = std::make_shared<Recording>();
    auto epoch = Clock::now();
    {
        auto speaker = MakeSpeaker(recording, epoch);
        ASSERT_TRUE(speaker->Audible());
        ASSERT_TRUE(sound_test::OpenWithSilence(*speaker, epoch));
        auto now = Clock::now() - epoch;
        speaker->Play(On(now, 2000));
        speaker->Play(Off(now + 2ms));
    }
    ASSERT_EQ(recording->Openings(), 1u);
    auto analysis = sound_test::FindPulses(recording->Opening(0), 48000, {2000});
    ASSERT_EQ(analysis.pulses.size(), 1u);
    EXPECT_EQ(analysis.pulses[0].samples, 96);
    EXPECT_EQ(recording->stops, 1);
}

TEST(Speaker, MutedStartsNoSoundSystem) {
    auto recording = std::make_shared<Recording>();
    {
        auto speaker = MakeSpeaker(recording, Clock::now(), true);
        EXPECT_FALSE(speaker->Audible());
        speaker->Play(On(0ns, 1000));  // nothing to play it on, and nothing breaks
        EXPECT_FALSE(speaker->DeviceOpen());
    }
    EXPECT_EQ(recording->starts, 0);
    EXPECT_EQ(recording->Openings(), 0u);
}

// No sound system: the speaker says so once in the process's life, with the
// reason, and stays silent. No device when a tone comes: silent too, and the
// device is tried again at the first change a second later, so a speaker
// plugged in meanwhile is heard.
TEST(Speaker, WithoutSoundSaysSoOnceAndTriesAMissingDeviceAgainLater) {
    Said said;
    auto say = said.Taker();
    auto no_system = std::make_shared<Recording>();
    no_system->start_fails = true;
    auto no_device = std::make_shared<Recording>();
    no_device->open_fails = true;
    auto wait_for = [](auto done) {
        auto until = Clock::now() + 10s;
        while (!done() && Clock::now() < until) std::this_thread::sleep_for(5ms);
        return done();
    };
    {
        auto first = MakeSpeaker(no_system, Clock::now(), false, say);
        EXPECT_FALSE(first->Audible());
        first->Play(On(0ns, 1000));
        auto epoch = Clock::now();
        auto now = [&] { return Clock::now() - epoch; };
        auto second = MakeSpeaker(no_device, epoch, false, say);
        EXPECT_TRUE(second->Audible()) << "its sound system started";
        second->Play(On(now(), 1000));
        ASSERT_TRUE(wait_for([&] { return no_device->opens_tried == 1; }));
        const auto failed_at = Clock::now();
        no_device->open_fails = false;  // a device comes
        // Within the pause: not heard, and the device is not asked again.
        second->Play(Off(now()));
        second->Play(On(now(), 1500));
        std::this_thread::sleep_until(failed_at + 1500ms);
        EXPECT_EQ(no_device->opens_tried, 1);
        EXPECT_FALSE(second->DeviceOpen());
        EXPECT_TRUE(second->Audible());
        // The next change opens it, and what follows is heard.
        second->Play(Off(now()));
        ASSERT_TRUE(wait_for([&] { return second->DeviceOpen(); }));
        EXPECT_EQ(no_device->opens_tried, 2);
        second->Play(On(now(), 2000));
        std::this_thread::sleep_for(100ms);
        second->Play(Off(now()));
        std::this_thread::sleep_for(100ms);
    }
    const std::vector<std::string> lines = said.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "scoreboard: no audio (no sound system here); the speaker is silent");
    EXPECT_EQ(no_system->stops, 0) << "stopped what never started";
    // Between the two tries nothing of the sound system was kept.
    EXPECT_EQ(no_device->starts, 2);
    EXPECT_EQ(no_device->stops, 2);
    ASSERT_EQ(no_device->Openings(), 1u);
    auto analysis = sound_test::FindPulses(no_device->Opening(0), 48000, {2000});
    EXPECT_GT(analysis.last_sound - analysis.first_sound, 48000 / 20) << "the tone after the device came is heard";
}

// Where the host asks, the device is tried at the start, before any tone: a
// missing one is said then, with the sound system stopped until the first
// tone tries again; one that opens is closed at once, until there is sound.
TEST(Speaker, FoundOutAtTheStartAMissingDeviceIsSaidBeforeAnyTone) {
    Said said;
    auto say = said.Taker();
    const auto at_the_start = hosts::Speaker::FirstTry::AtTheStart;
    auto no_device = std::make_shared<Recording>();
    no_device->open_fails = true;
    auto device = std::make_shared<Recording>();
    {
        auto missing = MakeSpeaker(no_device, Clock::now(), false, say, at_the_start);
        EXPECT_TRUE(missing->Audible());
        const std::vector<std::string> lines = said.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "scoreboard: no audio device (no device here); the speaker is silent");
        EXPECT_EQ(no_device->opens_tried, 1);
        std::lock_guard lock(no_device->mutex);
        EXPECT_EQ(no_device->stops, 1) << "the sound system kept after the failed try";
    }
    auto epoch = Clock::now();
    auto present = MakeSpeaker(device, epoch, false, say, at_the_start);
    EXPECT_TRUE(present->Audible());
    EXPECT_FALSE(present->DeviceOpen());
    EXPECT_EQ(device->Openings(), 1u) << "tried at the start";
    ASSERT_TRUE(sound_test::OpenWithSilence(*present, epoch));
    EXPECT_EQ(device->Openings(), 2u);
    EXPECT_EQ(said.Lines().size(), 1u);
}

// A device that blocks, in its open (a FIFO nobody reads) or in its close
// (writes that no reader takes), never holds the end: the speaker lets its
// thread go, and that thread cleans up after itself once the device lets go.
class BlockingOutput : public hosts::SoundOutput {
public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        std::atomic<bool> gone{false};
        void Wait() {
            std::unique_lock lock(mutex);
            opened.wait(lock, [this] { return open; });
        }
        void Open() {
            std::lock_guard lock(mutex);
            open = true;
            opened.notify_all();
        }
    };
    BlockingOutput(std::shared_ptr<Gate> gate, bool in_open) : gate_(std::move(gate)), in_open_(in_open) {}
    ~BlockingOutput() override { gate_->gone = true; }
    bool Start(std::string&) override { return true; }
    int Open(int, int buffer_samples, Fill, std::string&) override {
        if (in_open_) gate_->Wait();
        return 2 * buffer_samples;
    }
    void Run() override {}
    void Close() override {
        if (!in_open_) gate_->Wait();
    }
    void Stop() override {}

private:
    std::shared_ptr<Gate> gate_;
    bool in_open_;
};

TEST(Speaker, ADeviceThatBlocksNeverHoldsTheEnd) {
    for (bool in_open : {true, false}) {
        SCOPED_TRACE(in_open ? "blocked in the open" : "blocked in the close");
        auto gate = std::make_shared<BlockingOutput::Gate>();
        auto epoch = Clock::now();
        auto speaker = std::make_unique<hosts::Speaker>(false, std::make_unique<BlockingOutput>(gate, in_open), epoch);
        ASSERT_TRUE(speaker->Audible());
        speaker->Play(On(Clock::now() - epoch, 1000));
        std::this_thread::sleep_for(100ms);
        const auto ending = Clock::now();
        speaker.reset();
        // Loosely timed: the bound is the speaker's own; a busy machine adds to it.
        EXPECT_LT(Clock::now() - ending, hosts::Speaker::kLongestEnd + 1s);
        EXPECT_FALSE(gate->gone) << "the device let go before the end";
        gate->Open();
        const auto until = Clock::now() + 10s;
        while (!gate->gone && Clock::now() < until) std::this_thread::sleep_for(5ms);
        EXPECT_TRUE(gate->gone) << "the thread left behind never finished";
    }
}

}  // namespace
