#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/adapter_config.h"
#include "console/console.h"
#include "console/host.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/machine.h"
#include "toolkit/adapter.h"

namespace toolkit_test {

// A host with nothing attached: time moves only when the PC waits in it, and
// a test that waits for input it never gave fails instead of hanging.
class QuietHost : public console::Host {
public:
    std::chrono::nanoseconds Now() override { return now_; }
    void WaitForInput(std::chrono::nanoseconds deadline) override {
        if (++waits_ > kMostWaits) throw std::runtime_error("the program waits for input the test never gave");
        if (deadline > now_) now_ = deadline;
    }
    void PumpInput(console::Keyboard&) override {}
    void Present(const console::TextScreen&) override {}
    void Speaker(const console::ToneEvent&) override {}

private:
    static constexpr int kMostWaits = 100000;
    std::chrono::nanoseconds now_{0};
    int waits_ = 0;
};

// A fresh emulated PC with the given adapter, installed as ThePc(), and the
// toolkit's display settings back to their values before start-up.
class TestPc {
public:
    explicit TestPc(console::AdapterConfig adapter = *console::AdapterPreset("vga"))
        : machine_(host_, OptionsWith(adapter)), scope_(machine_) {
        toolkit::ResetDisplaySettings();
    }

    console::Machine& Pc() { return machine_; }
    console::TextScreen Screen() const { return machine_.Screen(); }
    uint8_t Char(int column, int row) const { return Screen().Char(column - 1, row - 1); }
    uint8_t Attr(int column, int row) const { return Screen().Attr(column - 1, row - 1); }

    // The characters of a row from column `from` to `to`, both from 1.
    std::string Text(int row, int from, int to) const {
        std::string text;
        for (int column = from; column <= to; ++column) text.push_back(static_cast<char>(Char(column, row)));
        return text;
    }

    // Puts keys into the BIOS buffer by their bench names ("a", "Enter", "F1").
    void Keys(std::initializer_list<std::string_view> names) {
        for (std::string_view name : names) {
            auto key = console::KeyByName(name);
            if (!key) throw std::invalid_argument(std::string("no key named ") + std::string(name));
            machine_.Keys().Push(*key);
        }
    }

    // Fills the shown screen with a pattern of characters and attributes
    // that differs in every cell, so that copies and re-colourings show.
    void FillPattern(uint8_t attribute_seed = 0) {
        console::FarPointer screen{machine_.DisplaySegment(), 0, nullptr};
        for (uint32_t cell = 0; cell < 2000; ++cell) {
            machine_.WriteByte(screen, cell * 2, static_cast<uint8_t>('A' + cell % 26));
            machine_.WriteByte(screen, cell * 2 + 1, static_cast<uint8_t>(cell * 7 + attribute_seed));
        }
    }

private:
    static console::Machine::Options OptionsWith(console::AdapterConfig adapter) {
        console::Machine::Options options;
        options.adapter = adapter;
        return options;
    }

    QuietHost host_;
    console::Machine machine_;
    console::MachineScope scope_;
};

// The standard table in colour or monochrome rendering, as ConfigureDisplay
// leaves it.
inline void UseStandardRoles(bool color_mode) {
    toolkit::ColorRoleTable = toolkit::StandardColorRoles();
    toolkit::ColorMode = color_mode;
}

}  // namespace toolkit_test
