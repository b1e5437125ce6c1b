// Which error diffusion a conversion runs, and the script's word for it.
#pragma once

#include <cstdint>

namespace tessel {

enum TwoPassMode : int { SinglePass = 0, BlendAfterClamp = 1, BlendBeforeClamp = 2 };

struct DitherChoice {
    int kernel; // 1 simple, 2 Floyd-Steinberg, 3 Jarvis-Judice-Ninke; 0 = no diffusion
    int mode;   // TwoPassMode
};

constexpr DitherChoice NoDither{0, SinglePass};
constexpr DitherChoice FloydSteinberg{2, SinglePass};

// The script's ditherOption word, decoded by the exports: 1-3 a kernel in one pass, 0x101-0x103
// two passes blended after clamping, 0x201-0x203 two passes blended before clamping,
// NoDiffusion none; anything else is Floyd-Steinberg in one pass.
constexpr std::int32_t NoDiffusion = 0x100000;
DitherChoice decodeDitherOption(std::int32_t option);

} // namespace tessel
