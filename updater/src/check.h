// The update check: fetch the check file and compare the number in it with
// the release this program was built for.
#ifndef UPDATER_CHECK_H
#define UPDATER_CHECK_H

#include <tessel/platform.h>

namespace updater {

// The maker's site: the download page, and the base of the check file.
#define UPDATER_BASE_ADDRESS "http://lumivane.example/"
inline constexpr char kDownloadPage[] = UPDATER_BASE_ADDRESS;
inline constexpr char kCheckUrl[] = UPDATER_BASE_ADDRESS "Software/Lumivane/check.dat";

inline constexpr int kInstalledRelease = 110;
inline constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)";
inline constexpr size_t kResponseBytes = 1024; // the text and its terminator

// A server that accepts but never answers, or answers slowly, must not hold
// the program forever.
struct CheckTimeouts {
    DWORD connectMs = 10000;
    DWORD transferMs = 30000;
};

// The leading decimal number of the text: white space, then an optional
// sign, then digits; 0 when there is no number.  Values beyond the range of
// int are held at its ends.
int leadingNumber(const char *text);

// The number the check file at `url` holds.  Anything that keeps the file
// from being read whole (no connection, a time-out, a status other than 200,
// a failed read) gives 0, so it reads as "no update".  A response longer
// than kResponseBytes - 1 characters is cut there.
int fetchCheckValue(const char *url, const CheckTimeouts &timeouts);

// True when the check file names a newer release than the installed one.
bool updateAvailable(const char *url, const CheckTimeouts &timeouts);

} // namespace updater

#endif
