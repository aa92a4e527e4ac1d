#pragma once

#include <string>

#include "console/adapter_config.h"
#include "console/machine.h"
#include "support/pc/virtual_host.h"
#include "toolkit/adapter.h"

namespace toolkit_test {

// A fresh emulated PC with the given adapter, installed as ThePc(), and the
// toolkit's display settings back to their values before start-up.
class TestPc : public support::PcFixture {
public:
    explicit TestPc(console::AdapterConfig adapter = *console::AdapterPreset("vga"))
        : support::PcFixture(OptionsWith(adapter)) {
        toolkit::ResetDisplaySettings();
    }

    console::Machine& Pc() { return pc; }
    console::TextScreen Screen() const { return pc.Screen(); }

    // The characters of a row from column `from` to `to`, both from 1.
    std::string Text(int row, int from, int to) const {
        std::string text;
        for (int column = from; column <= to; ++column) text.push_back(static_cast<char>(Char(column, row)));
        return text;
    }

    // Fills the shown screen with a pattern of characters and attributes
    // that differs in every cell, so that copies and re-colourings show.
    void FillPattern(uint8_t attribute_seed = 0) {
        console::FarPointer screen{pc.DisplaySegment(), 0, nullptr};
        for (uint32_t cell = 0; cell < 2000; ++cell) {
            pc.WriteByte(screen, cell * 2, static_cast<uint8_t>('A' + cell % 26));
            pc.WriteByte(screen, cell * 2 + 1, static_cast<uint8_t>(cell * 7 + attribute_seed));
        }
    }

private:
    static console::Machine::Options OptionsWith(console::AdapterConfig adapter) {
        console::Machine::Options options;
        options.adapter = adapter;
        return options;
    }
};

// The standard table in colour or monochrome rendering, as ConfigureDisplay
// leaves it.
inline void UseStandardRoles(bool color_mode) {
    toolkit::ColorRoleTable = toolkit::StandardColorRoles();
    toolkit::ColorMode = color_mode;
}

}  // namespace toolkit_test
