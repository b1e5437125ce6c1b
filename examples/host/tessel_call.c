/* A host of the Tessel plug-in in plain C: loads the plug-in with dlopen, fills a HostCallInfo
 * whose arguments are the words of the command line, calls one export and prints its result.
 *
 *   tessel_call [--plugin PATH] EXPORT [ARGUMENT...]
 *   tessel_call ts_GetImageType photo.jpg     ->  ts_GetImageType: returned -2, ...
 *
 * Each argument is handed over as a string or, when the export asks for an integer, as a number;
 * this host has no script variables, so exports that need one get host error 5.
 *
 * Built against an installed Tessel through pkg-config:
 *   cc tessel_call.c $(pkg-config --cflags --libs tessel) \
 *      -DTESSEL_PLUGIN="\"$(pkg-config --variable=plugin tessel)\"" -o tessel_call
 * or with CMake: the CMakeLists.txt beside this file (find_package(Tessel)). */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tessel/host.h"

#ifndef TESSEL_PLUGIN
#define TESSEL_PLUGIN "libtessel.so"
#endif

/* The host's own error numbers, as a scripting host reports them. */
enum { HostErrMissing = 2, HostErrNotVariable = 5, HostErrTypeMismatch = 6 };

/* The argument list one call walks through, in order. */
typedef struct Arguments {
    char **words;
    int count, next;
} Arguments;

static Arguments *argumentsOf(HostCallInfo *call) { return (Arguments *)call->host; }

/* The next argument, or NULL when the list is used up. */
static char *nextWord(HostCallInfo *call) {
    Arguments *a = argumentsOf(call);
    return a->next < a->count ? a->words[a->next++] : NULL;
}

static char *fetchStringOr(HostCallInfo *call, char *fallback) {
    char *word = nextWord(call);
    return word ? word : fallback;
}

static char *fetchString(HostCallInfo *call) {
    static char empty[] = "";
    char *word = nextWord(call);
    if (word) return word;
    *call->errorCode = HostErrMissing;
    return empty;
}

static int32_t fetchIntOr(HostCallInfo *call, int32_t fallback) {
    char *word = nextWord(call), *end = NULL;
    if (!word) return fallback;
    long value = strtol(word, &end, 0);
    if (!*word || *end) *call->errorCode = HostErrTypeMismatch;
    return (int32_t)value;
}

static int32_t fetchInt(HostCallInfo *call) {
    Arguments *a = argumentsOf(call);
    if (a->next >= a->count) *call->errorCode = HostErrMissing;
    return fetchIntOr(call, 0);
}

static void *fetchVariable(HostCallInfo *call) {
    nextWord(call);
    *call->errorCode = HostErrNotVariable;
    return NULL;
}

static int32_t resizeVariable(HostCallInfo *call, HostVariable *var, int32_t bytes, int32_t reserved) {
    (void)call, (void)var, (void)bytes, (void)reserved;
    return 1;
}

static HostScreen *lookupScreen(HostCallInfo *call, int32_t id) {
    (void)call, (void)id;
    return NULL;
}

int main(int argc, char **argv) {
    const char *plugin = TESSEL_PLUGIN;
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "--plugin") == 0) plugin = argv[2], first = 3;
    if (first >= argc) {
        fprintf(stderr, "usage: tessel_call [--plugin PATH] EXPORT [ARGUMENT...]\n");
        return 2;
    }
    void *library = dlopen(plugin, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "tessel_call: cannot load %s: %s\n", plugin, dlerror());
        return 1;
    }
    TsExport function = (TsExport)dlsym(library, argv[first]);
    if (!function) {
        fprintf(stderr, "tessel_call: %s does not export %s\n", plugin, argv[first]);
        dlclose(library);
        return 1;
    }

    Arguments arguments = {argv + first + 1, argc - first - 1, 0};
    int32_t errorCode = 0, currentScreenId = 0, resultValue = 0;
    HostVariable *lastVariable = NULL;
    char resultText[HOST_RESULT_TEXT_BYTES] = "";
    HostCallInfo call = {&errorCode,     &lastVariable, &currentScreenId, &resultValue, resultText,
                         fetchVariable,  fetchInt,      fetchIntOr,       fetchString,  fetchStringOr,
                         resizeVariable, lookupScreen,  &arguments};

    int32_t result = function(&call, 0, 0, 0);
    resultText[HOST_RESULT_TEXT_BYTES - 1] = '\0';
    printf("%s: returned %d, result value %d, result text \"%s\"\n", argv[first], (int)result, (int)resultValue,
           resultText);
    dlclose(library);
    return result > 0 ? 1 : 0;
}
