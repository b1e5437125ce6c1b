/*
 * Allocates the working memory of an error-diffusion run: prepareDiffusion sizes the zeroed error
 * rows from the kernel's shape, adds packed error rows for single-pass Floyd-Steinberg and a
 * per-pixel pass buffer for the two-pass modes.
 */
#include "convert/dither.h"

#include <algorithm>

#include "core/error.h"

namespace tessel {

Array<PackedTables> allocPackedTables() {
    Array<PackedTables> tables = allocArray<PackedTables>(1, false);
    if (!tables) return fail(ErrOutOfMemory);
    return tables;
}

bool prepareDiffusion(DitherChoice choice, std::int32_t width, std::int32_t height, Diffusion *out) {
    // choice.kernel must be 1 to 3; it indexes kernelShapes directly.
    const KernelShape &k = kernelShapes[choice.kernel - 1];
    out->choice = choice;
    out->width = width;
    out->height = height;
    // Kernel 3 over width 100 needs 3 * 102 + 2 * 2 = 310 entries; kernel 2 needs 103.
    const std::size_t entries =
        std::size_t(k.rows) * (std::size_t(width) + k.extraEntries) + std::size_t(k.rows - 1) * k.leadEntries;
    out->errors = allocArray<ErrorEntry>(entries);
    if (!out->errors) return fail(ErrOutOfMemory);
    if (runsAsWavefront(choice)) {
        const std::size_t words = std::size_t(WavefrontRows + 1) * (std::size_t(width) + 2);
        // Allocated without zeroing, so every word is set to NoError, the biased zero error.
        out->packedErrors = allocArray<std::uint64_t>(words, false);
        if (!out->packedErrors) return fail(ErrOutOfMemory);
        std::fill(out->packedErrors.get(), out->packedErrors.get() + words, packed::NoError);
    }
    const std::size_t values = std::size_t(width) * std::size_t(height) * 3;
    if (choice.mode == BlendAfterClamp) out->passBytes = allocArray<std::uint8_t>(values, false);
    if (choice.mode == BlendBeforeClamp) out->passValues = allocArray<std::int16_t>(values, false);
    if ((choice.mode == BlendAfterClamp && !out->passBytes) || (choice.mode == BlendBeforeClamp && !out->passValues)) {
        // The error rows are released before reporting the failure.
        out->errors.reset();
        return fail(ErrOutOfMemory);
    }
    return true;
}

} // namespace tessel
