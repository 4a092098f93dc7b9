/*
 * Turns a PNG file's bytes into a black and white bitmap for a receipt printer. The chunk loop
 * collects the header, the palette, the transparency and the compressed data. zlib inflates the
 * data, and Unfilter undoes each row's filter in place. GreyLevels then makes every pixel a grey
 * level, blended towards white where it is transparent; Narrowed shrinks the picture when it is
 * wider than allowed, and Dithered reduces it to dots. Until GreyLevels, the buffer is rows of one
 * filter byte followed by rowBytes pixel bytes. Every failure comes back as a Czech Refusal that
 * names the file.
 */
#include "core/receipt/receipt_logo.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace vendaro {

namespace {

// Far beyond any logo; keeps a damaged or hostile header from asking for gigabytes.
constexpr std::uint32_t kMaxSide = 4000;
// A ceiling on the filtered rows held at once (64 MiB), checked before the buffer is allocated.
constexpr std::size_t kMaxDecodedBytes = 64u << 20;

// Reads the four bytes at at as an unsigned big-endian number, the byte order of PNG lengths and
// sizes; callers keep at + 4 within bytes.
std::uint32_t BigEndian(std::string_view bytes, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// The IHDR fields the decoder uses. They stay zero until an IHDR chunk is read, so a file without
// one fails the width check.
struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int depth = 0;
    // The PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha.
    int colour = 0;
    int interlace = 0;
    // Samples per pixel; grey and palette fall to the default of one, so colour 3 reads one index
    // per pixel.
    int channels() const {
        switch (colour) {
            case 2:
                return 3;
            case 4:
                return 2;
            case 6:
                return 4;
            default:
                return 1;
        }
    }
    // Accepts only the pairs of colour type and depth that the sampler handles. A palette at depth
    // 16 or RGB at depth 4 is refused, which leaves depths under eight to single-channel images.
    bool valid() const {
        const auto oneOf = [&](std::initializer_list<int> depths) {
            return std::find(depths.begin(), depths.end(), depth) != depths.end();
        };
        switch (colour) {
            case 0:
                return oneOf({1, 2, 4, 8, 16});
            case 3:
                return oneOf({1, 2, 4, 8});
            case 2:
            case 4:
            case 6:
                return oneOf({8, 16});
            default:
                return false;
        }
    }
};

// Inflates the whole joined IDAT stream in one call into out, which is already sized to the exact
// filtered size. It succeeds only when the stream ends and fills out to its last byte, so a stream
// that is too short or too long counts as damage.
bool Inflate(const std::string& compressed, std::vector<unsigned char>& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const bool complete = rc == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    return complete;
}

// Predicts from the left byte a, the byte above b and the upper-left byte c, taking the one
// nearest to a + b - c; ties go to a, then b. Example: a=10, b=20, c=15 gives p=15 and distances
// 5, 5, 0, so c.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the row filters in place; false for an unknown filter type.
bool Unfilter(std::vector<unsigned char>& data, std::size_t rowBytes, std::size_t rows, std::size_t bpp) {
    // The row above, already unfiltered. It is all zeros for the first row, so filters 2 to 4 see
    // an empty row above it.
    std::vector<unsigned char> previous(rowBytes, 0);
    for (std::size_t y = 0; y < rows; ++y) {
        // Each stored row is its filter byte plus rowBytes bytes, hence the stride rowBytes + 1.
        unsigned char* row = data.data() + y * (rowBytes + 1);
        const int type = row[0];
        unsigned char* px = row + 1;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // a and c lie one whole pixel back (bpp bytes) and are zero at the start of a row.
            // Below eight bits per pixel bpp is 1, so they are simply the previous byte.
            const int a = i >= bpp ? px[i - bpp] : 0;
            const int b = previous[i];
            const int c = i >= bpp ? previous[i - bpp] : 0;
            int add = 0;
            switch (type) {
                case 0:
                    break;
                case 1:
                    add = a;
                    break;
                case 2:
                    add = b;
                    break;
                case 3:
                    // Both operands are non-negative ints, so the average floors; a is the left
                    // byte already decoded in this row.
                    add = (a + b) / 2;
                    break;
                case 4:
                    add = Paeth(a, b, c);
                    break;
                default:
                    return false;
            }
            // The cast wraps modulo 256, which is how the stored byte and the prediction combine.
            px[i] = static_cast<unsigned char>(px[i] + add);
        }
        // Copied only after the whole row is decoded, so the next row's b and c read unfiltered
        // values.
        std::memcpy(previous.data(), px, rowBytes);
    }
    return true;
}

Refusal Refused(std::string_view name, const std::string& why) {
    return Refusal{"Logo „" + std::string(name) + "“ nelze vytisknout: " + why};
}

// Grey levels 0 (black) to 255 (white), transparency as white paper.
std::vector<float> GreyLevels(const Header& h, const std::vector<unsigned char>& data, std::size_t rowBytes,
                              const std::string& palette, const std::string& transparency) {
    // Every pixel starts as white paper.
    std::vector<float> grey(static_cast<std::size_t>(h.width) * h.height, 255.0f);
    const int channels = h.channels();
    // Reads one sample as an int. At depth 16 it takes only the high byte of each big-endian pair;
    // at depth 8 it takes the byte; below 8 it takes bits packed from the top of the byte. Example
    // at depth 2, x=5: bit 10, byte 1, shift 8-2-2=4, mask 3; a grey value of 2 stretches to
    // 2*255/3 = 170.
    const auto sample = [&](const unsigned char* px, std::uint32_t x, int channel) -> int {
        if (h.depth == 16) {
            return px[(static_cast<std::size_t>(x) * channels + channel) * 2];
        }
        if (h.depth == 8) {
            return px[static_cast<std::size_t>(x) * channels + channel];
        }
        const std::size_t bit = static_cast<std::size_t>(x) * h.depth;
        const int value = (px[bit / 8] >> (8 - h.depth - static_cast<int>(bit % 8))) & ((1 << h.depth) - 1);
        // Palette indexes stay as they are; grey levels are stretched to 0..255.
        return h.colour == 3 ? value : value * 255 / ((1 << h.depth) - 1);
    };
    for (std::uint32_t y = 0; y < h.height; ++y) {
        // Skips the row's filter byte.
        const unsigned char* px = data.data() + y * (rowBytes + 1) + 1;
        for (std::uint32_t x = 0; x < h.width; ++x) {
            int r = 0;
            int g = 0;
            int b = 0;
            int alpha = 255;
            switch (h.colour) {
                case 0:
                    r = g = b = sample(px, x, 0);
                    break;
                case 4:
                    r = g = b = sample(px, x, 0);
                    alpha = sample(px, x, 1);
                    break;
                case 2:
                    r = sample(px, x, 0);
                    g = sample(px, x, 1);
                    b = sample(px, x, 2);
                    break;
                case 6:
                    r = sample(px, x, 0);
                    g = sample(px, x, 1);
                    b = sample(px, x, 2);
                    alpha = sample(px, x, 3);
                    break;
                case 3: {
                    // An index past the PLTE entries leaves the pixel black (r, g and b stay 0).
                    // An index without a tRNS entry stays opaque.
                    const std::size_t i = static_cast<std::size_t>(sample(px, x, 0));
                    if (i * 3 + 2 < palette.size()) {
                        r = static_cast<unsigned char>(palette[i * 3]);
                        g = static_cast<unsigned char>(palette[i * 3 + 1]);
                        b = static_cast<unsigned char>(palette[i * 3 + 2]);
                    }
                    if (i < transparency.size()) {
                        alpha = static_cast<unsigned char>(transparency[i]);
                    }
                    break;
                }
                default:
                    break;
            }
            // Luminance weights of 0.299, 0.587 and 0.114, scaled by 1000. All channels are on
            // 0..255 here, since depth 16 keeps only the high bytes.
            const float luminance = (299.0f * static_cast<float>(r) + 587.0f * static_cast<float>(g) +
                                     114.0f * static_cast<float>(b)) /
                                    1000.0f;
            const float a = static_cast<float>(alpha) / 255.0f;
            // Alpha blends towards white. Alpha 0 gives 255 whatever the colour, and alpha 128
            // over black gives about 127.
            grey[static_cast<std::size_t>(y) * h.width + x] = luminance * a + 255.0f * (1.0f - a);
        }
    }
    return grey;
}

// Box filter down to the new width (the height in proportion); nothing when it already fits.
std::vector<float> Narrowed(const std::vector<float>& grey, int width, int height, int newWidth,
                            int newHeight) {
    // Each output pixel averages the source box from its own start to the next pixel's start, at
    // least one pixel each way. Example: 1000 wide narrowed to 500 gives x0 = 2*nx and x1 = x0 +
    // 2, so pairs of pixels are averaged.
    std::vector<float> out(static_cast<std::size_t>(newWidth) * newHeight, 255.0f);
    for (int ny = 0; ny < newHeight; ++ny) {
        const int y0 = ny * height / newHeight;
        const int y1 = std::max(y0 + 1, (ny + 1) * height / newHeight);
        for (int nx = 0; nx < newWidth; ++nx) {
            const int x0 = nx * width / newWidth;
            const int x1 = std::max(x0 + 1, (nx + 1) * width / newWidth);
            float sum = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    sum += grey[static_cast<std::size_t>(y) * width + x];
                }
            }
            out[static_cast<std::size_t>(ny) * newWidth + nx] =
                sum / static_cast<float>((y1 - y0) * (x1 - x0));
        }
    }
    return out;
}

// Floyd–Steinberg error diffusion to black and white.
MonoBitmap Dithered(std::vector<float> grey, int width, int height) {
    // A black pixel sets its bit, the most significant bit first within each byte; bytesPerRow and
    // byteOf place it in bits.
    MonoBitmap picture;
    picture.width = width;
    picture.height = height;
    picture.bits.assign(static_cast<std::size_t>(picture.bytesPerRow()) * height, 0);
    const auto at = [&](int x, int y) -> float& { return grey[static_cast<std::size_t>(y) * width + x]; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float old = at(x, y);
            // Thresholds at 128 and passes the error to the four neighbours not yet visited, in 7,
            // 3, 5 and 1 sixteenths, so grey areas print as dot density. grey is taken by value,
            // so these writes stay local.
            const bool black = old < 128.0f;
            const float error = old - (black ? 0.0f : 255.0f);
            if (black) {
                picture.bits[picture.byteOf(x, y)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
            if (x + 1 < width) {
                at(x + 1, y) += error * 7.0f / 16.0f;
            }
            if (y + 1 < height) {
                if (x > 0) {
                    at(x - 1, y + 1) += error * 3.0f / 16.0f;
                }
                at(x, y + 1) += error * 5.0f / 16.0f;
                if (x + 1 < width) {
                    at(x + 1, y + 1) += error * 1.0f / 16.0f;
                }
            }
        }
    }
    return picture;
}

}  // namespace

// The steps run in this order: read the chunks, check the header, bound the sizes before
// allocating, and only then inflate, unfilter, convert, narrow and dither.
Outcome<MonoBitmap> DecodeReceiptLogo(std::string_view bytes, std::string_view name, int maxWidth) {
    // The eight-byte PNG signature; the array's trailing null is not compared.
    static constexpr char kSignature[] = "\x89PNG\r\n\x1A\n";
    if (bytes.size() < 8 || bytes.substr(0, 8) != std::string_view(kSignature, 8)) {
        return Refused(name, "soubor není obrázek PNG.");
    }
    Header h;
    std::string palette;
    std::string transparency;
    std::string compressed;
    bool ended = false;
    // Each chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC, hence 12 bytes
    // beyond the body; the CRC is not checked. The loop stops at IEND or when fewer than 12 bytes
    // remain.
    for (std::size_t at = 8; at + 12 <= bytes.size() && !ended;) {
        const std::uint32_t length = BigEndian(bytes, at);
        const std::string_view type = bytes.substr(at + 4, 4);
        // Compared as bytes.size() - at - 12, which cannot wrap because the loop keeps at + 12
        // within the size, so a huge length cannot overflow the check.
        if (length > bytes.size() - at - 12) {
            return Refused(name, "obrázek PNG je poškozený.");
        }
        const std::string_view body = bytes.substr(at + 8, length);
        // An IHDR shorter than 13 bytes is skipped, and a later IHDR overwrites an earlier one.
        if (type == "IHDR" && length >= 13) {
            h.width = BigEndian(body, 0);
            h.height = BigEndian(body, 4);
            h.depth = static_cast<unsigned char>(body[8]);
            h.colour = static_cast<unsigned char>(body[9]);
            h.interlace = static_cast<unsigned char>(body[12]);
        } else if (type == "PLTE") {
            palette.assign(body);
        } else if (type == "tRNS") {
            transparency.assign(body);
        } else if (type == "IDAT") {
            // IDAT bodies join in file order into one zlib stream.
            compressed.append(body);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    // With no IHDR read, width and height are still 0, so a file without a header is refused here.
    if (h.width == 0 || h.height == 0 || !h.valid() || compressed.empty()) {
        return Refused(name, "obrázek PNG je poškozený.");
    }
    if (h.width > kMaxSide || h.height > kMaxSide) {
        return Refused(name, "obrázek je větší než " + std::to_string(kMaxSide) + " bodů.");
    }
    if (h.interlace != 0) {
        return Refused(name, "prokládaný PNG tiskárna nevytiskne; uložte obrázek bez prokládání.");
    }
    // Example: RGBA at depth 8 has 32 bits per pixel, so a 300-pixel row is 1200 bytes plus the
    // filter byte; a 300-pixel row of 1-bit grey is (300+7)/8 = 38 bytes.
    const std::size_t bitsPerPixel = static_cast<std::size_t>(h.channels()) * h.depth;
    const std::size_t rowBytes = (static_cast<std::size_t>(h.width) * bitsPerPixel + 7) / 8;
    // This cannot overflow, because sides are at most 4000 and bitsPerPixel at most 64, so a row
    // is at most 32000 bytes.
    if ((rowBytes + 1) * h.height > kMaxDecodedBytes) {
        return Refused(name, "obrázek je příliš velký.");
    }
    std::vector<unsigned char> data((rowBytes + 1) * h.height);
    if (!Inflate(compressed, data) ||
        !Unfilter(data, rowBytes, h.height, std::max<std::size_t>(1, bitsPerPixel / 8))) {
        return Refused(name, "obrázek PNG je poškozený.");
    }
    std::vector<float> grey = GreyLevels(h, data, rowBytes, palette, transparency);
    int width = static_cast<int>(h.width);
    int height = static_cast<int>(h.height);
    // A maxWidth under 8 still allows 8 dots.
    const int limit = std::max(8, maxWidth);
    if (width > limit) {
        // The height keeps the proportions, computed in long long and at least one row. Example:
        // 1000×300 narrowed to 576 gives 300*576/1000 = 172 rows.
        const int newHeight = std::max(1, static_cast<int>(static_cast<long long>(height) * limit / width));
        grey = Narrowed(grey, width, height, limit, newHeight);
        width = limit;
        height = newHeight;
    }
    return Dithered(std::move(grey), width, height);
}

// Reads the whole file into memory before decoding; messages name only the file name, not its
// path.
Outcome<MonoBitmap> LoadReceiptLogo(const std::filesystem::path& png, int maxWidth) {
    std::ifstream in(png, std::ios::binary);
    if (!in) {
        return Refused(png.filename().string(), "soubor nelze otevřít.");
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodeReceiptLogo(bytes, png.filename().string(), maxWidth);
}

}  // namespace vendaro
