// Writes the live page as a C++ source: live_page.html with the window's
// own font at each of its sizes, the face the window draws text with at
// each cell size, and the look of every attribute, in colour and on a
// monochrome display, taken from the code the window and the terminal draw
// with, so the page and the window cannot come apart. It is compressed here
// too, once, for the browsers that accept gzip, and given an entity tag
// for each form.
//
//   make_live_page TEMPLATE OUTPUT

#include <boost/beast/zlib/deflate_stream.hpp>
#include <boost/crc.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "console/cell_look.h"
#include "console/host.h"
#include "hosts/common/text_face.h"
#include "hosts/serve/live_events.h"

namespace {

// Browsers make no canvas wider than 32767 pixels, so no cell is wider than this.
constexpr int kWidestCell = 32767 / console::TextScreen::kColumns;

// [[width, height, rows], ...] smallest first, as the window holds them;
// rows: base64 of the 256 glyphs' rows, each row its `width` pixels as
// bits, the leftmost first, rows and glyphs one after another.
std::string FontsJson() {
    std::string out = "[";
    for (const hosts::Cp437Font& font : hosts::kCp437Fonts) {
        std::string bytes;
        uint32_t pending = 0;
        int pending_bits = 0;
        for (int i = 0; i < 256 * font.height; ++i) {
            pending = (pending << font.width) | (font.rows[i] >> (16 - font.width));
            pending_bits += font.width;
            while (pending_bits >= 8) {
                pending_bits -= 8;
                bytes.push_back(static_cast<char>((pending >> pending_bits) & 0xFF));
            }
        }
        // 256 glyphs fill whole bytes at any width.
        if (out.size() > 1) out += ",";
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
        // "literal" + string once inlined.
        out += '[';
        out += std::to_string(font.width);
        out += ',';
        out += std::to_string(font.height);
        out += ",\"";
        hosts::AppendBase64(out, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        out += "\"]";
    }
    return out + "]";
}

// For each cell width from 1 pixel to the widest, the face the window draws
// text with in cells of that width: [font (in FontsJson's order), scale,
// left, top], so the page chooses by the window's own rule.
std::string FacesJson() {
    std::string out = "[";
    for (int width = 1; width <= kWidestCell; ++width) {
        const hosts::TextFace face = hosts::FaceFor({width, 2 * width});
        const std::ptrdiff_t font = face.font - hosts::kCp437Fonts.data();
        out += (width > 1 ? ",[" : "[") + std::to_string(font) + "," + std::to_string(face.scale) + "," +
               std::to_string(face.left) + "," + std::to_string(face.top) + "]";
    }
    return out + "]";
}

// [colour, monochrome][attribute] = [foreground, background, underline, blinks, visible]
std::string LooksJson() {
    std::string out = "[";
    char buffer[64];
    for (int monochrome = 0; monochrome < 2; ++monochrome) {
        out += monochrome ? ",[" : "[";
        for (int attribute = 0; attribute < 256; ++attribute) {
            const console::CellLook look = console::LookOfAttribute(
                static_cast<uint8_t>(attribute),
                monochrome ? console::DisplayKind::Monochrome : console::DisplayKind::Color);
            std::snprintf(buffer, sizeof buffer, "%s[%u,%u,%d,%d,%d]", attribute ? "," : "", look.ForegroundRgb(),
                          look.BackgroundRgb(), look.underline ? 1 : 0, look.blinks ? 1 : 0, look.visible ? 1 : 0);
            out += buffer;
        }
        out += "]";
    }
    return out + "]";
}

// The page in gzip's format (RFC 1952) at the best compression, deflated
// by Boost.Beast's port of zlib, so that no build needs zlib itself; no time
// or name in the header, so that a build gives the same bytes.
bool Gzip(const std::string& text, std::string& out) {
    namespace zlib = boost::beast::zlib;
    zlib::deflate_stream deflate;
    deflate.reset(9, 15, 9, zlib::Strategy::normal);
    std::string raw(deflate.upper_bound(text.size()) + 64, '\0');
    zlib::z_params stream;
    stream.next_in = text.data();
    stream.avail_in = text.size();
    stream.next_out = raw.data();
    stream.avail_out = raw.size();
    boost::beast::error_code error;
    deflate.write(stream, zlib::Flush::finish, error);
    if (error && error != zlib::error::end_of_stream) return false;
    if (stream.avail_in != 0) return false;
    raw.resize(stream.total_out);

    boost::crc_32_type crc;
    crc.process_bytes(text.data(), text.size());
    const auto little_endian = [&out](uint32_t value) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // ID1 ID2, deflate, no flags, no time, best compression, Unix.
    out.assign("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    out += raw;
    little_endian(crc.checksum());
    little_endian(static_cast<uint32_t>(text.size()));
    return true;
}

// A strong entity tag from the page's bytes (FNV-1a, 64 bits): a page
// that changed in any byte gets another.
std::string EntityTag(const std::string& text, const char* form) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "\"%016llx%s\"", static_cast<unsigned long long>(hash), form);
    return buffer;
}

void WriteBytes(std::ostream& out, const char* name, const std::string& bytes) {
    out << "constexpr char " << name << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out << "\n   ";
        out << ' ' << static_cast<int>(static_cast<signed char>(bytes[i])) << ',';
    }
    out << "\n    0};\n\n";
}

bool Replace(std::string& text, const std::string& mark, const std::string& with) {
    const size_t at = text.find(mark);
    if (at == std::string::npos) return false;
    text.replace(at, mark.size(), with);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_live_page TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream page;
    page << in.rdbuf();
    std::string text = page.str();
    if (!in || !Replace(text, "@FONTS@", FontsJson()) || !Replace(text, "@FACES@", FacesJson()) ||
        !Replace(text, "@LOOKS@", LooksJson())) {
        std::cerr << "make_live_page: " << argv[1] << " is not the page's template\n";
        return 1;
    }
    std::string compressed;
    if (!Gzip(text, compressed)) {
        std::cerr << "make_live_page: the page could not be compressed\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << "// Generated by make_live_page from live_page.html; not to be edited.\n"
           "#include \"hosts/serve/live_page.h\"\n\n"
           "namespace hosts {\n\nnamespace {\n\n";
    WriteBytes(out, "kPage", text);
    WriteBytes(out, "kPageGzip", compressed);
    out << "}  // namespace\n\n"
           "const std::string_view kLivePage(kPage, sizeof kPage - 1);\n"
           "const std::string_view kLivePageGzip(kPageGzip, sizeof kPageGzip - 1);\n"
           "const std::string_view kLivePageTag(R\"(" << EntityTag(text, "") << ")\");\n"
           "const std::string_view kLivePageGzipTag(R\"(" << EntityTag(text, "-gzip") << ")\");\n\n"
           "}  // namespace hosts\n";
    return out ? 0 : 1;
}
