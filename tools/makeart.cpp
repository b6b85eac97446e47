// makeart: draws Kelvane's artwork and writes it into a resource folder.
//
//   makeart <outdir>
//
// Writes tiles.bmp (64x64 tile sheet, 24-bit), kelvane.png (32x32, 16-colour
// program icon), kelvane.ico (16, 32, 48 and 256) and the desktop icon set in
// icons/hicolor/ (PNGs from 16 to 256 and a scalable SVG), all from one design.
// Standard library only, so it builds anywhere; the outputs are committed and
// this is rerun only to change them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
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

// The icon's design size; 64, 128 and 256 are its pixels as exact 2x2, 4x4 and 8x8 blocks.
constexpr int kIcon = 32;

// 16-colour indexed picture; index 0 is transparent (black in the ICO).
struct Icon {
    int size = 0;
    std::array<Rgb, 16> palette{};
    std::vector<std::uint8_t> idx;
    explicit Icon(int n) : size(n), idx(std::size_t(n * n)) {}
    std::uint8_t& at(int x, int y) { return idx[std::size_t(y * size + x)]; }
    std::uint8_t at(int x, int y) const { return idx[std::size_t(y * size + x)]; }
};

void fillRect(Icon& icon, int x0, int y0, int w, int h, std::uint8_t c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            icon.at(x, y) = c;
}

// A c x c bevelled block using palette entries base (lit), base+1 (face),
// base+2 (shade), like a shrunken game tile.
void iconBlock(Icon& icon, int x0, int y0, int c, std::uint8_t base) {
    for (int y = 0; y < c; ++y) {
        for (int x = 0; x < c; ++x) {
            const bool edge = x == 0 || y == 0 || x == c - 1 || y == c - 1;
            std::uint8_t colour = base + 1;
            if (edge)
                colour = x + y < c - 1 ? base : std::uint8_t(base + 2);
            icon.at(x0 + x, y0 + y) = colour;
        }
    }
}

// A small well: grey walls, a settled stack and an orange piece dropping in.
// The walls are `wall` pixels thick and the 4x4 grid's cells `cell` pixels
// wide, so the icon is 2 * wall + 4 * cell square; the design size is
// wall 2, cell 7. Smaller sizes are the same picture with thinner parts
// rather than a blurred copy.
Icon drawIcon(int wall, int cell) {
    Icon icon(2 * wall + 4 * cell);
    const int n = icon.size;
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
    fillRect(icon, wall, 0, n - 2 * wall, n - wall, 1);
    fillRect(icon, 0, 0, wall, n, 3);
    fillRect(icon, n - wall, 0, wall, n, 2);
    fillRect(icon, 0, n - wall, n, wall, 2);
    // The lit left wall meets the shaded floor on the diagonal.
    for (int y = n - wall; y < n; ++y)
        for (int x = 0; x < n - 1 - y; ++x)
            icon.at(x, y) = 3;
    // Rounded outer corners.
    for (const auto& [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}})
        icon.at(x, y) = 0;
    // Cells of the 4x4 grid as (column, row, colour), row 0 at the top.
    const int cells[][3] = {
        {1, 0, orange}, {2, 0, orange}, {3, 0, orange},  {2, 1, orange}, {0, 2, blue},
        {0, 3, blue},   {1, 3, blue},   {2, 3, magenta}, {3, 3, green},  {3, 2, green},
    };
    for (const auto& c : cells)
        iconBlock(icon, wall + c[0] * cell, wall + c[1] * cell, cell, std::uint8_t(c[2]));
    return icon;
}

// Every pixel of `icon` as a k x k block of the same colour: no new colours, no blur.
Icon scaled(const Icon& icon, int k) {
    Icon big(icon.size * k);
    big.palette = icon.palette;
    for (int y = 0; y < big.size; ++y)
        for (int x = 0; x < big.size; ++x)
            big.at(x, y) = icon.at(x / k, y / k);
    return big;
}

// The hicolor sizes and how each is drawn: from the design with other part
// sizes, or as the design size scaled up by a whole factor.
struct IconSize {
    int size, wall, cell, factor;
};
constexpr IconSize kIconSizes[] = {
    {16, 2, 3, 1},  {22, 1, 5, 1}, {24, 2, 5, 1},  {32, 2, 7, 1},
    {48, 4, 10, 1}, {64, 2, 7, 2}, {128, 2, 7, 4}, {256, 2, 7, 8},
};

Icon iconOfSize(int size) {
    for (const IconSize& s : kIconSizes)
        if (s.size == size)
            return scaled(drawIcon(s.wall, s.cell), s.factor);
    return Icon(0);
}

// Scalable icon: the design size's pixels as squares, one rectangle per run of
// equal pixels in a row, edges kept sharp.
std::string encodeSvg(const Icon& icon) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(icon.size) + "\" height=\"" + std::to_string(icon.size) +
                      "\" viewBox=\"0 0 " + std::to_string(icon.size) + " " + std::to_string(icon.size) +
                      "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < icon.size; ++y) {
        for (int x = 0; x < icon.size;) {
            const std::uint8_t c = icon.at(x, y);
            int run = 1;
            while (x + run < icon.size && icon.at(x + run, y) == c)
                ++run;
            if (c != 0) {
                const Rgb rgb = icon.palette[c];
                char fill[8];
                std::snprintf(fill, sizeof fill, "#%02x%02x%02x", rgb.r, rgb.g, rgb.b);
                out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                       std::to_string(run) + "\" height=\"1\" fill=\"" + fill + "\"/>\n";
            }
            x += run;
        }
    }
    out += "</svg>\n";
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
    put32be(ihdr, std::uint32_t(icon.size));
    put32be(ihdr, std::uint32_t(icon.size));
    ihdr.insert(ihdr.end(), {4, 3, 0, 0, 0}); // depth 4, palette, no interlace
    putChunk(out, "IHDR", ihdr);
    Bytes plte;
    for (const Rgb& c : icon.palette)
        plte.insert(plte.end(), {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)});
    putChunk(out, "PLTE", plte);
    putChunk(out, "tRNS", Bytes{0});
    Bytes raw;
    for (int y = 0; y < icon.size; ++y) {
        raw.push_back(0); // filter: none
        for (int x = 0; x < icon.size; x += 2)
            raw.push_back(std::uint8_t(icon.at(x, y) << 4 | icon.at(x + 1, y)));
    }
    putChunk(out, "IDAT", zlibStored(raw));
    putChunk(out, "IEND", Bytes{});
    return out;
}

// ---------------------------------------------------------------- ICO

// One 4-bit image of an ICO: a DIB whose height is doubled to cover the colour
// bitmap and the 1-bit AND mask, each row padded to four bytes.
Bytes icoDib(const Icon& icon) {
    const int n = icon.size;
    const std::uint32_t xorStride = std::uint32_t((n / 2 + 3) & ~3);
    const std::uint32_t andStride = std::uint32_t(((n + 31) / 32) * 4);
    const std::uint32_t imageSize = (xorStride + andStride) * std::uint32_t(n);
    Bytes out;
    putInfoHeader(out, n, n * 2, 4, imageSize);
    for (const Rgb& c : icon.palette)
        out.insert(out.end(), {std::uint8_t(c.b), std::uint8_t(c.g), std::uint8_t(c.r), 0});
    for (int y = n - 1; y >= 0; --y) {
        const std::size_t rowStart = out.size();
        for (int x = 0; x < n; x += 2)
            out.push_back(std::uint8_t(icon.at(x, y) << 4 | icon.at(x + 1, y)));
        out.resize(rowStart + xorStride, 0);
    }
    for (int y = n - 1; y >= 0; --y) {
        Bytes mask(andStride, 0); // set bits are transparent, MSB first
        for (int x = 0; x < n; ++x)
            if (icon.at(x, y) == 0)
                mask[std::size_t(x / 8)] |= std::uint8_t(0x80u >> (x % 8));
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return out;
}

// ICO with the sizes Windows shows: 16, 32 and 48 as 4-bit bitmaps, 256 as a
// PNG (as Windows expects that size).
Bytes encodeIco(const std::vector<Icon>& icons) {
    std::vector<Bytes> images;
    for (const Icon& icon : icons)
        images.push_back(icon.size >= 256 ? encodePng(icon) : icoDib(icon));
    Bytes out;
    put16(out, 0);
    put16(out, 1); // icon resource
    put16(out, unsigned(icons.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * icons.size());
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const std::uint8_t side = std::uint8_t(icons[i].size >= 256 ? 0 : icons[i].size); // 0 means 256
        out.insert(out.end(), {side, side, 16, 0});
        put16(out, 1); // planes
        put16(out, 4); // bits per pixel
        put32(out, std::uint32_t(images[i].size()));
        put32(out, offset);
        offset += std::uint32_t(images[i].size());
    }
    for (const Bytes& image : images)
        out.insert(out.end(), image.begin(), image.end());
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
    bool ok = saveFile(dir / "tiles.bmp", encodeBmp(sheet)) &&
              saveFile(dir / "kelvane.ico",
                       encodeIco({iconOfSize(16), iconOfSize(32), iconOfSize(48), iconOfSize(256)})) &&
              saveFile(dir / "kelvane.png", encodePng(iconOfSize(kIcon)));
    // The icon theme's layout, as installed under share/icons.
    const std::filesystem::path hicolor = dir / "icons" / "hicolor";
    for (const IconSize& s : kIconSizes) {
        const std::string name = std::to_string(s.size) + "x" + std::to_string(s.size);
        std::filesystem::create_directories(hicolor / name / "apps");
        ok = ok && saveFile(hicolor / name / "apps" / "kelvane.png", encodePng(iconOfSize(s.size)));
    }
    std::filesystem::create_directories(hicolor / "scalable" / "apps");
    const std::string svg = encodeSvg(iconOfSize(kIcon));
    ok = ok && saveFile(hicolor / "scalable" / "apps" / "kelvane.svg", Bytes(svg.begin(), svg.end()));
    return ok ? 0 : 1;
}
