/* Platform layer: user services (filled in by the user part of the layer). */
#ifndef TESSEL_PLATFORM_USER_H
#define TESSEL_PLATFORM_USER_H

#include "tessel/platform/types.h"

#endif
