/* Platform layer: shell services (filled in by the shell part of the layer). */
#ifndef TESSEL_PLATFORM_SHELL_H
#define TESSEL_PLATFORM_SHELL_H

#include "tessel/platform/types.h"

#endif
