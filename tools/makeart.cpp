// makeart: draws Kelvane's artwork and writes it into a resource folder.
//
//   makeart <outdir>
//
// Writes tiles.bmp (64x64 tile sheet, 24-bit), kelvane.ico and kelvane.png
// (32x32, 16-colour program icon). Standard library only, so it builds
// anywhere; the outputs are committed and this is rerun only to change them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Linear blend from a (t = 0) to b (t = 1).
Rgb mix(Rgb a, Rgb b, double t) {
    auto ch = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

const Rgb kWhite{255, 255, 255};
const Rgb kBlack{0, 0, 0};

// Richer, darker version of a colour: push channels away from their mean,
// then darken. Used for the recessed inner panel of a block.
Rgb deepen(Rgb c) {
    const double mean = (c.r + c.g + c.b) / 3.0;
    auto ch = [mean](int x) {
        const double v = (mean + (x - mean) * 1.2) * 0.82;
        return std::clamp(int(v + 0.5), 8, 247);
    };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

// ---------------------------------------------------------------- writers

void put16(Bytes& out, unsigned v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void put32be(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

// 40-byte BITMAPINFOHEADER, shared by the BMP and the ICO image.
void putInfoHeader(Bytes& out, int w, int h, int bits, std::uint32_t imageSize) {
    put32(out, 40);
    put32(out, std::uint32_t(w));
    put32(out, std::uint32_t(h));
    put16(out, 1); // planes
    put16(out, unsigned(bits));
    put32(out, 0); // BI_RGB, uncompressed
    put32(out, imageSize);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, 0); // palette size: implied by the bit depth
    put32(out, 0);
}

bool saveFile(const std::filesystem::path& path, const Bytes& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!f)
        std::fprintf(stderr, "makeart: cannot write %s\n", path.string().c_str());
    return bool(f);
}

// ---------------------------------------------------------------- tile sheet

constexpr int kTile = 16;
constexpr int kSheet = 64;

struct Image {
    int w, h;
    std::vector<Rgb> px;
    Image(int width, int height) : w(width), h(height), px(std::size_t(width * height)) {}
    Rgb& at(int x, int y) { return px[std::size_t(y * w + x)]; }
    Rgb at(int x, int y) const { return px[std::size_t(y * w + x)]; }
};

// Tile 0, the well wall: grey outline around a cream panel on a pale ground,
// leaving a two-pixel seam of ground between neighbouring wall tiles.
void drawWall(Image& img, int x0, int y0) {
    const Rgb ground{206, 206, 202};
    const Rgb outline{140, 140, 138};
    const Rgb cream{246, 239, 214};
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            const int d = std::min({x, y, kTile - 1 - x, kTile - 1 - y});
            img.at(x0 + x, y0 + y) = d == 0 ? ground : d == 1 ? outline : cream;
        }
    }
}

// Bevelled block: a two-pixel band lit from the top left, a one-pixel light
// ring, and a flat deeper panel in the middle (so the centre pixel is the
// panel colour).
void drawBlock(Image& img, int x0, int y0, Rgb face) {
    const Rgb lit[2] = {mix(face, kWhite, 0.55), mix(face, kWhite, 0.30)};
    const Rgb shade[2] = {mix(face, kBlack, 0.50), mix(face, kBlack, 0.28)};
    const Rgb ring = mix(face, kWhite, 0.40);
    const Rgb panel = deepen(face);
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            const int d = std::min({x, y, kTile - 1 - x, kTile - 1 - y});
            Rgb c = panel;
            if (d < 2)
                c = x + y < kTile - 1 ? lit[d] : shade[d];
            else if (d == 2)
                c = ring;
            img.at(x0 + x, y0 + y) = c;
        }
    }
}

// Base colours of tiles 1..15; index 0 here is tile 1.
const std::array<Rgb, 15> kFaces{{
    {158, 160, 168}, // 1  grey: landed blocks
    {226, 58, 52},   // 2  red: row being removed
    {246, 146, 40},  // 3  orange
    {84, 184, 244},  // 4  sky blue
    {78, 196, 84},   // 5  green
    {148, 96, 226},  // 6  violet
    {246, 214, 56},  // 7  yellow
    {44, 178, 166},  // 8  teal
    {218, 60, 192},  // 9  magenta
    {250, 140, 158}, // 10 pink
    {156, 156, 56},  // 11 olive
    {56, 78, 192},   // 12 dark blue
    {170, 170, 246}, // 13 lavender
    {234, 156, 214}, // 14 lilac pink
    {164, 228, 150}, // 15 pale green
}};

Image drawSheet() {
    Image img(kSheet, kSheet);
    drawWall(img, 0, 0);
    for (int t = 1; t < 16; ++t)
        drawBlock(img, (t % 4) * kTile, (t / 4) * kTile, kFaces[std::size_t(t - 1)]);
    return img;
}

// The game keys out 255,0,255 and expects no pure white or black pixels.
bool sheetColoursOk(const Image& img) {
    const Rgb key{255, 0, 255};
    for (const Rgb& c : img.px)
        if (c == key || c == kWhite || c == kBlack)
            return false;
    return true;
}

// 24-bit bottom-up BMP; 64 * 3 bytes per row is already 4-byte aligned.
Bytes encodeBmp(const Image& img) {
    const std::uint32_t stride = std::uint32_t((img.w * 3 + 3) & ~3);
    const std::uint32_t imageSize = stride * std::uint32_t(img.h);
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    put32(out, 14 + 40 + imageSize);
    put32(out, 0);
    put32(out, 14 + 40); // pixel data offset
    putInfoHeader(out, img.w, img.h, 24, imageSize);
    for (int y = img.h - 1; y >= 0; --y) {
        const std::size_t rowStart = out.size();
        for (int x = 0; x < img.w; ++x) {
            const Rgb c = img.at(x, y);
            out.insert(out.end(), {std::uint8_t(c.b), std::uint8_t(c.g), std::uint8_t(c.r)});
        }
        out.resize(rowStart + stride, 0);
    }
    return out;
}

// ---------------------------------------------------------------- icon

constexpr int kIcon = 32;

// 16-colour indexed picture; index 0 is transparent (black in the ICO).
struct Icon {
    std::array<Rgb, 16> palette{};
    std::array<std::uint8_t, kIcon * kIcon> idx{};
    std::uint8_t& at(int x, int y) { return idx[std::size_t(y * kIcon + x)]; }
    std::uint8_t at(int x, int y) const { return idx[std::size_t(y * kIcon + x)]; }
};

void fillRect(Icon& icon, int x0, int y0, int w, int h, std::uint8_t c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            icon.at(x, y) = c;
}

// 7x7 bevelled block using palette entries base (lit), base+1 (face),
// base+2 (shade), like a shrunken game tile.
void iconBlock(Icon& icon, int x0, int y0, std::uint8_t base) {
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool edge = x == 0 || y == 0 || x == 6 || y == 6;
            std::uint8_t c = base + 1;
            if (edge)
                c = x + y < 6 ? base : std::uint8_t(base + 2);
            icon.at(x0 + x, y0 + y) = c;
        }
    }
}

// A small well: grey walls, a settled stack and an orange piece dropping in.
Icon drawIcon() {
    Icon icon;
    icon.palette[1] = {34, 38, 56};    // well interior
    icon.palette[2] = {104, 106, 118}; // wall shade
    icon.palette[3] = {188, 190, 198}; // wall light
    // Lit, face and shade entries for each block colour, taken from the tiles.
    const std::uint8_t blue = 4, green = 7, orange = 10, magenta = 13;
    const std::pair<std::uint8_t, int> ramps[] = {{blue, 4}, {green, 5}, {orange, 3}, {magenta, 9}};
    for (const auto& [base, tile] : ramps) {
        const Rgb face = kFaces[std::size_t(tile - 1)];
        icon.palette[base] = mix(face, kWhite, 0.5);
        icon.palette[base + 1] = face;
        icon.palette[base + 2] = mix(face, kBlack, 0.45);
    }
    fillRect(icon, 2, 0, 28, 30, 1);
    fillRect(icon, 0, 0, 2, 32, 3);
    fillRect(icon, 30, 0, 2, 32, 2);
    fillRect(icon, 0, 30, 32, 2, 2);
    fillRect(icon, 0, 30, 1, 1, 3);
    // Rounded outer corners.
    for (const auto& [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
        icon.at(x, y) = 0;
    // Cells of the 4x4 grid as (column, row, colour), row 0 at the top.
    const int cells[][3] = {
        {1, 0, orange}, {2, 0, orange}, {3, 0, orange},  {2, 1, orange}, {0, 2, blue},
        {0, 3, blue},   {1, 3, blue},   {2, 3, magenta}, {3, 3, green},  {3, 2, green},
    };
    for (const auto& c : cells)
        iconBlock(icon, 2 + c[0] * 7, 2 + c[1] * 7, std::uint8_t(c[2]));
    return icon;
}

// ICO with one 32x32 4-bit image: header, directory entry, then a DIB whose
// height is doubled to cover the colour bitmap and the 1-bit AND mask.
Bytes encodeIco(const Icon& icon) {
    constexpr std::uint32_t xorSize = kIcon * kIcon / 2; // 16 bytes a row
    constexpr std::uint32_t andSize = kIcon * 4;         // 32 bits a row
    constexpr std::uint32_t dibSize = 40 + 16 * 4 + xorSize + andSize;
    Bytes out;
    put16(out, 0);
    put16(out, 1); // icon resource
    put16(out, 1); // one image
    out.insert(out.end(), {kIcon, kIcon, 16, 0});
    put16(out, 1); // planes
    put16(out, 4); // bits per pixel
    put32(out, dibSize);
    put32(out, 6 + 16);
    putInfoHeader(out, kIcon, kIcon * 2, 4, xorSize + andSize);
    for (const Rgb& c : icon.palette)
        out.insert(out.end(), {std::uint8_t(c.b), std::uint8_t(c.g), std::uint8_t(c.r), 0});
    for (int y = kIcon - 1; y >= 0; --y)
        for (int x = 0; x < kIcon; x += 2)
            out.push_back(std::uint8_t(icon.at(x, y) << 4 | icon.at(x + 1, y)));
    for (int y = kIcon - 1; y >= 0; --y) {
        std::uint32_t mask = 0; // set bits are transparent, MSB first
        for (int x = 0; x < kIcon; ++x)
            if (icon.at(x, y) == 0)
                mask |= 0x80000000u >> x;
        put32be(out, mask);
    }
    return out;
}

// ---------------------------------------------------------------- PNG

std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::uint32_t adler32(const Bytes& data) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : data) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void putChunk(Bytes& out, const char* type, const Bytes& body) {
    put32be(out, std::uint32_t(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32be(out, crc32(out.data() + start, out.size() - start));
}

// zlib stream made of stored (uncompressed) deflate blocks: tiny images
// do not need real compression, and this keeps us free of libraries.
Bytes zlibStored(const Bytes& raw) {
    Bytes out{0x78, 0x01};
    std::size_t pos = 0;
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
        const bool last = pos + n == raw.size();
        out.push_back(last ? 1 : 0);
        put16(out, unsigned(n));
        put16(out, unsigned(~n & 0xffff));
        out.insert(out.end(), raw.begin() + std::ptrdiff_t(pos), raw.begin() + std::ptrdiff_t(pos + n));
        pos += n;
    } while (pos < raw.size());
    put32be(out, adler32(raw));
    return out;
}

// 4-bit palette PNG; tRNS marks entry 0 as fully transparent.
Bytes encodePng(const Icon& icon) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    put32be(ihdr, kIcon);
    put32be(ihdr, kIcon);
    ihdr.insert(ihdr.end(), {4, 3, 0, 0, 0}); // depth 4, palette, no interlace
    putChunk(out, "IHDR", ihdr);
    Bytes plte;
    for (const Rgb& c : icon.palette)
        plte.insert(plte.end(), {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)});
    putChunk(out, "PLTE", plte);
    putChunk(out, "tRNS", Bytes{0});
    Bytes raw;
    for (int y = 0; y < kIcon; ++y) {
        raw.push_back(0); // filter: none
        for (int x = 0; x < kIcon; x += 2)
            raw.push_back(std::uint8_t(icon.at(x, y) << 4 | icon.at(x + 1, y)));
    }
    putChunk(out, "IDAT", zlibStored(raw));
    putChunk(out, "IEND", Bytes{});
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeart <output-directory>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const Image sheet = drawSheet();
    if (!sheetColoursOk(sheet)) {
        std::fprintf(stderr, "makeart: tile sheet uses a reserved colour\n");
        return 1;
    }
    const Icon icon = drawIcon();
    const bool ok = saveFile(dir / "tiles.bmp", encodeBmp(sheet)) &&
                    saveFile(dir / "kelvane.ico", encodeIco(icon)) &&
                    saveFile(dir / "kelvane.png", encodePng(icon));
    return ok ? 0 : 1;
}
