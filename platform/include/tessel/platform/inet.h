/* Platform layer: inet services (filled in by the inet part of the layer). */
#ifndef TESSEL_PLATFORM_INET_H
#define TESSEL_PLATFORM_INET_H

#include "tessel/platform/types.h"

#endif
