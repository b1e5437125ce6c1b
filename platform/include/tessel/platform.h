/* The platform layer: the Windows GDI, USER, WinINet, shell and kernel
 * services the plug-in, the hosts and the updater call, with their Windows
 * names and C linkage (libtessel-platform.so). */
#ifndef TESSEL_PLATFORM_H
#define TESSEL_PLATFORM_H

#include "tessel/platform/gdi.h"
#include "tessel/platform/inet.h"
#include "tessel/platform/kernel.h"
#include "tessel/platform/shell.h"
#include "tessel/platform/types.h"
#include "tessel/platform/user.h"

#endif
