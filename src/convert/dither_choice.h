// Which error diffusion a conversion runs (the script's option word for it is decoded by the
// exports, hostapi/script_records.h).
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

} // namespace tessel
