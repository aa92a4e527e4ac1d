// Says whether a screenshot of the live page shows the cells as the window
// would draw them in an output of the same size: the picture placed as the
// window places its own (its cells by FitCells, centred), each cell checked
// against the window's text renderer, and black all around it.
//
//   page_picture_check SCREENSHOT.ppm SCREEN.txt
//
// SCREENSHOT.ppm is a binary PPM (P6, 8 bits); SCREEN.txt is /screen's text.
// Exits 0 when the page shows the cells; 1 when not, saying which cells and
// pixels differ; 2 when a file cannot be read.

#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/text_face.h"
#include "support/x11/screen_check.h"
#include "support/x11/x_session.h"

namespace {

bool ReadPpm(const char* path, support::Screenshot& shot) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int most = 0;
    in >> magic >> shot.width >> shot.height >> most;
    in.get();  // the one white space before the pixels
    if (!in || magic != "P6" || most != 255 || shot.width <= 0 || shot.height <= 0) return false;
    std::vector<unsigned char> bytes(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height) * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) return false;
    shot.pixels.resize(bytes.size() / 3);
    for (size_t i = 0; i < shot.pixels.size(); ++i) {
        shot.pixels[i] = (uint32_t{bytes[i * 3]} << 16) | (uint32_t{bytes[i * 3 + 1]} << 8) | bytes[i * 3 + 2];
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: page_picture_check SCREENSHOT.ppm SCREEN.txt\n";
        return 2;
    }
    support::Screenshot shot;
    if (!ReadPpm(argv[1], shot)) {
        std::cerr << "page_picture_check: " << argv[1] << " is not an 8-bit binary PPM\n";
        return 2;
    }
    std::ifstream screen_file(argv[2]);
    std::vector<std::string> lines;
    for (std::string line; std::getline(screen_file, line);) lines.push_back(line);
    if (lines.size() < 50) {
        std::cerr << "page_picture_check: " << argv[2] << " does not hold /screen's 50 lines\n";
        return 2;
    }
    const support::Cells cells = support::ParseCells(lines, 0);

    const hosts::CellSize size = hosts::FitCells(shot.width, shot.height);
    const int width = 80 * size.width, height = 25 * size.height;
    const support::Picture picture{(shot.width - width) / 2, (shot.height - height) / 2, size.width, false};
    const std::vector<std::string> differing = support::DifferingCells(shot, picture, cells);
    int lit_around = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const bool in_picture = x >= picture.left && x < picture.left + width && y >= picture.top &&
                                    y < picture.top + height;
            if (!in_picture && shot.At(x, y) != 0) ++lit_around;
        }
    }
    if (differing.empty() && lit_around == 0) return 0;
    std::cout << "cells of " << size.width << "x" << size.height << " at " << picture.left << "," << picture.top
              << ": " << differing.size() << " differ\n"
              << support::Join(differing);
    if (lit_around > 0) std::cout << lit_around << " pixels around the board are not black\n";
    return 1;
}
