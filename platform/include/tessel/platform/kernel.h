/* Platform layer: kernel services (filled in by the kernel part of the layer). */
#ifndef TESSEL_PLATFORM_KERNEL_H
#define TESSEL_PLATFORM_KERNEL_H

#include "tessel/platform/types.h"

#endif
