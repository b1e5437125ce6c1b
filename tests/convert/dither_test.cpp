// The error-diffusion engine against a reference written from the kernels' definition: errors
// kept for every processed row (both passes in sequence), positions in processing order,
// anything outside the row 0, and Floyd-Steinberg's row step losing the last pixel's error.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "convert/dither.h"
#include "hostapi/script_records.h"

using namespace tessel;

namespace {

// The low byte picks kernel 1-3 and the next byte picks mode 0-2. Any other combination, including
// extra high bits, falls back to kernel 2 mode 0, while 0x100000 on its own gives kernel 0.
TEST(DitherOption, DecodesKernelAndMode) {
    struct Case {
        std::int32_t option;
        int kernel, mode;
    };
    const Case cases[] = {{1, 1, 0},     {2, 2, 0},       {3, 3, 0},        {0x101, 1, 1}, {0x102, 2, 1},
                          {0x103, 3, 1}, {0x201, 1, 2},   {0x202, 2, 2},    {0x203, 3, 2}, {0x100000, 0, 0},
                          {0, 2, 0},     {4, 2, 0},       {0x100, 2, 0},    {0x301, 2, 0}, {0x104, 2, 0},
                          {-1, 2, 0},    {0x10001, 2, 0}, {0x100001, 2, 0}, {0x200, 2, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        DitherChoice d = decodeDitherOption(c.option);
        EXPECT_EQ(d.kernel, c.kernel);
        EXPECT_EQ(d.mode, c.mode);
    }
}

// A quantiser with uneven levels, so errors of every size and sign occur.
constexpr int Levels[] = {0, 37, 90, 91, 200, 255};
// Only a strictly closer level replaces the current best. The widest gap, 91 to 200, gives errors
// up to 54 either way: 145 goes to 91 (error 54) and 146 goes to 200 (error -54).
int nearestLevel(int v) {
    int best = 0;
    for (int l : Levels)
        if (std::abs(v - l) < std::abs(v - best)) best = l;
    return best;
}

// Pixels are stored row after row with no padding, three bytes each in blue, green, red order, and
// at points to the blue byte.
struct Picture {
    int width, height;
    std::vector<std::uint8_t> bgr; // memory rows
    const std::uint8_t *at(int x, int y) const { return &bgr[(std::size_t(y) * width + x) * 3]; }
};

Picture randomPicture(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    Picture p{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (auto &b : p.bgr) b = std::uint8_t(rng());
    return p;
}

// The engine's view of the test quantiser: output = packed levels.
struct TestStep {
    const Picture *picture;
    std::vector<std::uint32_t> *out;
    std::int32_t cursor(std::int32_t row) const { return row; }
    // Reads the source pixel at column x of row y as blue, green, red.
    Bgr start(std::int32_t y, std::int32_t x) const {
        const std::uint8_t *p = picture->at(x, y);
        return Bgr{p[0], p[1], p[2]};
    }
    Bgr quantise(std::int32_t y, std::int32_t x, const Bgr &u, bool write) {
        Bgr q{nearestLevel(u.b), nearestLevel(u.g), nearestLevel(u.r)};
        if (write) (*out)[std::size_t(y) * picture->width + x] = std::uint32_t(q.b | q.g << 8 | q.r << 16);
        return q;
    }
    // Packed words (single-pass Floyd-Steinberg): the tables give the clamped channels, biased.
    PackedTables tables = [] {
        PackedTables t;
        fillPackedTables(t, [](int c, int v) { return packed::field(c, std::uint64_t(v + 256)); });
        return t;
    }();
    const PackedTables &packedTables() const { return tables; }
    std::uint64_t packedStart(std::int32_t y, std::int32_t x) const {
        const Bgr s = start(y, x);
        return std::uint64_t(s.b) | std::uint64_t(s.g) << 16 | std::uint64_t(s.r) << 32;
    }
    std::uint64_t quantisePacked(std::int32_t y, std::int32_t x, std::uint64_t word) {
        // Each 16-bit field holds its value plus 256, so subtracting 256 recovers negative values:
        // a field of 236 stands for -20.
        const Bgr u{int(word & 0xFFFF) - 256, int(word >> 16 & 0xFFFF) - 256, int(word >> 32 & 0xFFFF) - 256};
        const Bgr q = quantise(y, x, u, true);
        return std::uint64_t(q.b) | std::uint64_t(q.g) << 16 | std::uint64_t(q.r) << 32;
    }
};

std::vector<std::uint32_t> runEngine(const Picture &p, DitherChoice choice) {
    // The output starts as all ones, so any pixel the engine never writes differs from the
    // reference, which writes every pixel in its last pass.
    std::vector<std::uint32_t> out(std::size_t(p.width) * p.height, 0xFFFFFFFF);
    Diffusion d;
    EXPECT_TRUE(prepareDiffusion(choice, p.width, p.height, &d));
    TestStep step{&p, &out};
    diffuse(d, step);
    return out;
}

// current weights the errors at x-1 and x-2 of this row, and previous and before weight columns
// x-2 to x+2 of the two rows above. half rounds the division. The weights sum to divisor: 3+3+2 =
// 8, 7+1+5+3 = 16, and 48 for the third kernel.
struct RefKernel {
    int current[2], previous[5], before[5], half, divisor;
    bool dropsLastColumn;
};
const RefKernel refKernels[3] = {
    {{3, 0}, {0, 0, 3, 2, 0}, {0, 0, 0, 0, 0}, 4, 8, false},
    {{7, 0}, {0, 1, 5, 3, 0}, {0, 0, 0, 0, 0}, 8, 16, true},
    {{7, 5}, {3, 5, 7, 5, 3}, {1, 3, 5, 3, 1}, 24, 48, false},
};

int clampRef(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

std::vector<std::uint32_t> runReference(const Picture &p, DitherChoice choice) {
    const RefKernel &k = refKernels[choice.kernel - 1];
    const int w = p.width, h = p.height;
    std::vector<std::vector<std::array<int, 3>>> errors; // one per processed row, in order
    // back counts processed rows, not image rows, so the second pass's first row reads the first
    // pass's last row. Columns are indexed in processing order, which makes the kernel look behind
    // even when a row runs right to left.
    auto error = [&](int back, int x, int c) {
        int r = int(errors.size()) - 1 - back; // back = 0: the current row
        if (r < 0 || x < 0 || x >= w) return 0;
        // Floyd-Steinberg's previous row gives nothing from its last column, so the last pixel's
        // error is lost.
        if (back == 1 && k.dropsLastColumn && x == w - 1) return 0;
        return errors[std::size_t(r)][std::size_t(x)][std::size_t(c)];
    };
    std::vector<std::array<int, 3>> pass(std::size_t(w) * h);
    std::vector<std::uint32_t> out(std::size_t(w) * h, 0xFFFFFFFF);
    const int passes = choice.mode == 0 ? 1 : 2;
    for (int n = 0; n < passes; ++n) {
        const bool first = passes == 2 && n == 0;
        for (int i = 0; i < h; ++i) {
            const int y = first ? h - 1 - i : i;
            errors.emplace_back(std::size_t(w), std::array<int, 3>{0, 0, 0});
            for (int x = 0; x < w; ++x) {
                const int col = first ? w - 1 - x : x;
                const std::uint8_t *s = p.at(col, y);
                std::array<int, 3> u{}, q{};
                auto &stored = pass[std::size_t(y) * w + col];
                for (int c = 0; c < 3; ++c) {
                    int sum = k.current[0] * error(0, x - 1, c) + k.current[1] * error(0, x - 2, c);
                    for (int j = 0; j < 5; ++j)
                        sum += k.previous[j] * error(1, x + j - 2, c) + k.before[j] * error(2, x + j - 2, c);
                    // Division truncates toward zero, so negative sums round toward zero: a sum of
                    // -13 gives (-13 + 4) / 8 = -1, and -5 gives 0.
                    int v = s[c] + (sum + k.half) / k.divisor;
                    // Mode 2 stores the first pass's value before clamping and averages before it
                    // clamps. Mode 1 stores the clamped value and averages after clamping: stored
                    // 255 and a second value of 100 give (255 + 100 + 1) / 2 = 178.
                    if (choice.mode == 2 && first) stored[std::size_t(c)] = v;
                    if (choice.mode == 2 && !first) v = (v + stored[std::size_t(c)] + 1) / 2;
                    v = clampRef(v);
                    if (choice.mode == 1 && first) stored[std::size_t(c)] = v;
                    if (choice.mode == 1 && !first) v = (stored[std::size_t(c)] + v + 1) / 2;
                    u[std::size_t(c)] = v;
                    q[std::size_t(c)] = nearestLevel(v);
                    errors.back()[std::size_t(x)][std::size_t(c)] = v - q[std::size_t(c)];
                }
                // With one pass, first is false, so every pixel is written. With two passes, only
                // the second pass writes.
                if (!first) out[std::size_t(y) * w + col] = std::uint32_t(q[0] | q[1] << 8 | q[2] << 16);
            }
        }
    }
    return out;
}

TEST(DiffusionEngine, MatchesTheReferenceForEveryKernelModeAndSize) {
    // Floyd-Steinberg runs rows in groups, each a few columns behind the one above: heights
    // around the group size, and widths around the stagger of a whole group.
    const int sizes[][2] = {{1, 1},  {1, 7}, {2, 5}, {3, 3}, {4, 1},  {5, 6}, {17, 9},
                            {64, 3}, {6, 4}, {7, 8}, {8, 5}, {9, 12}, {2, 9}, {40, 13}};
    unsigned seed = 1;
    for (int kernel = 1; kernel <= 3; ++kernel)
        for (int mode = 0; mode <= 2; ++mode)
            for (const auto &size : sizes) {
                SCOPED_TRACE(testing::Message()
                             << "kernel " << kernel << " mode " << mode << " size " << size[0] << "x" << size[1]);
                // Each size gets a new seed, so no two cases dither the same picture.
                Picture p = randomPicture(size[0], size[1], seed++);
                DitherChoice choice{kernel, mode};
                EXPECT_EQ(runEngine(p, choice), runReference(p, choice));
            }
}

// Worked by hand: grey 100 on a 3 x 2 image, levels 0 and 255. The last pixel of the first
// row (error 52) reaches nothing in the second row.
TEST(DiffusionEngine, FloydSteinbergByHand) {
    struct Threshold {
        std::vector<int> out = std::vector<int>(6, -1);
        std::int32_t cursor(std::int32_t r) const { return r; }
        Bgr start(std::int32_t, std::int32_t) const { return Bgr{100, 100, 100}; }
        Bgr quantise(std::int32_t y, std::int32_t x, const Bgr &u, bool write) {
            int q = u.b >= 128 ? 255 : 0;
            if (write) out[std::size_t(y * 3 + x)] = q;
            return Bgr{q, q, q};
        }
        // Packed: each channel's entry holds its biased error; blue's payload is the level.
        PackedTables tables = [] {
            PackedTables t;
            // Each channel's entry holds v + 256 - q, the biased error, and blue's entry also
            // carries the level at bit 48 for quantisePacked to read back. Blue 144 gives a field
            // of 144 + 256 - 255 = 145 and level 255.
            fillPackedTables(t, [](int c, int v) {
                const std::uint64_t q = v >= 128 ? 255 : 0;
                return packed::field(c, std::uint64_t(v) + 256 - q) | (c == 0 ? q << 48 : 0);
            });
            return t;
        }();
        const PackedTables &packedTables() const { return tables; }
        std::uint64_t packedStart(std::int32_t, std::int32_t) const { return 100 * packed::Ones; }
        std::uint64_t quantisePacked(std::int32_t y, std::int32_t x, std::uint64_t word) {
            out[std::size_t(y * 3 + x)] = int(word >> 48);
            return 0;
        }
    } step;
    Diffusion d;
    ASSERT_TRUE(prepareDiffusion(DitherChoice{2, 0}, 3, 2, &d));
    diffuse(d, step);
    // Row 0: 100 becomes 0 (error 100); 100 + 44 = 144 becomes 255 (error -111); 100 - 48 = 52
    // becomes 0. Row 1: 100 + 10 and 100 + 20 both become 0, and the last pixel reaches 100 +
    // (7*120 - 111 + 8) / 16 = 146, which becomes 255.
    EXPECT_EQ(step.out, (std::vector<int>{0, 255, 0, 0, 0, 255}));
}

TEST(DiffusionEngine, OnePixelWideJarvisGathersTheSameColumnOfEarlierRows) {
    // Column 0 of the rows before: weights 7 and 5 over 48; nothing from the current row.
    struct Probe {
        std::vector<int> adjusted;
        std::int32_t cursor(std::int32_t) const { return 0; }
        Bgr start(std::int32_t, std::int32_t) const { return Bgr{0, 0, 0}; }
        // Every call is recorded in order, so three entries also show that mode 0 quantises each
        // pixel exactly once.
        Bgr quantise(std::int32_t, std::int32_t, const Bgr &u, bool) {
            adjusted.push_back(u.b);
            return Bgr{u.b - 48, u.g, u.r}; // error 48 on blue for every pixel
        }
    } step;
    Diffusion d;
    ASSERT_TRUE(prepareDiffusion(DitherChoice{3, 0}, 1, 3, &d));
    diffuse(d, step);
    // row 0: 0; row 1: (7*48 + 24) / 48 = 7; row 2: (7*48 + 5*48 + 24) / 48 = 12
    EXPECT_EQ(step.adjusted, (std::vector<int>{0, 7, 12}));
}

} // namespace
