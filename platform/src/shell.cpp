// ShellExecuteA: opening a web address with the desktop's xdg-open.  The
// address reaches xdg-open as one argument of posix_spawnp, so no character
// in it can become a command.  xdg-open normally hands the address to the
// browser and ends at once; its exit status is waited for briefly so that a
// desktop without a browser is reported, and a child still running after
// that is left to finish and reaped by a later call.
#include "tessel/platform/shell.h"
#include "entry_guard.h"

#include "tessel/platform/kernel.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

extern char **environ;

namespace {

constexpr int kWaitMs = 2000;
constexpr int kStepMs = 10;
constexpr intptr_t kSuccess = 42; // any value above 32

std::mutex childrenLock;
std::vector<pid_t> unfinishedChildren;

void reapFinished() {
    std::lock_guard<std::mutex> guard(childrenLock);
    std::erase_if(unfinishedChildren, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool isDefaultVerb(const char *verb) { return !verb || !*verb || strcasecmp(verb, "open") == 0; }

bool isWebAddress(const char *file) {
    if (!file || (strncasecmp(file, "http://", 7) != 0 && strncasecmp(file, "https://", 8) != 0)) return false;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(file); *p; ++p)
        if (*p <= ' ' || *p == 0x7F) return false;
    return true;
}

// 0 once the child ended with status 0, 1 once it failed, -1 while running.
int waitBriefly(pid_t pid) {
    for (int waited = 0; waited < kWaitMs; waited += kStepMs) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
        if (done < 0) return 0; // reaped elsewhere: nothing more to know
        const timespec step{0, kStepMs * 1000000L};
        nanosleep(&step, nullptr);
    }
    return -1;
}

HINSTANCE result(intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

} // namespace

extern "C" {

WINAPI_EXPORT HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR, INT) try {
    reapFinished();
    if (!isDefaultVerb(verb) || !isWebAddress(file) || (parameters && *parameters)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return result(SE_ERR_NOASSOC);
    }
    char program[] = "xdg-open";
    std::vector<char> address(file, file + std::strlen(file) + 1);
    char *argv[] = {program, address.data(), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (failed) {
        SetLastError(failed == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_FILE_NOT_FOUND);
        return result(failed == ENOMEM ? SE_ERR_OOM : SE_ERR_NOASSOC);
    }
    const int outcome = waitBriefly(pid);
    if (outcome < 0) {
        std::lock_guard<std::mutex> guard(childrenLock);
        unfinishedChildren.push_back(pid);
    }
    if (outcome == 1) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return result(SE_ERR_NOASSOC);
    }
    return result(kSuccess);
}
ENTRY_GUARD(nullptr)

} // extern "C"
