// The copy-then-expand rule: workers that read pixels never expand the caller's image; a
// compressed image is read from an expanded copy that the worker frees when it is done.
#include "core/error.h"
#include "dib/rle.h"

namespace tessel {

namespace {
bool needsExpansion(const DibHandle *dib) {
    std::uint32_t c = dibHeader(dib).biCompression;
    return c != BiRgb && c != BiBitfields;
}
} // namespace

bool plainPixels(const DibHandle *source, PlainDib *out) {
    out->owned.reset();
    out->dib = nullptr;
    if (!source) return fail(ErrNoImage);
    if (!needsExpansion(source)) {
        out->dib = source;
        return true;
    }
    DibPtr copy = plainCopy(source);
    if (!copy) return false;
    out->dib = copy.get();
    out->owned = std::move(copy);
    return true;
}

DibPtr plainCopy(const DibHandle *source) {
    DibPtr copy = copyDib(source);
    if (!copy) return nullptr;
    if (needsExpansion(copy.get()) && !expandRle(copy.get())) return nullptr;
    return copy;
}

} // namespace tessel
