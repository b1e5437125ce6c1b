// Saving by replacement: every file writer writes into a new temporary file beside its target,
// and the temporary takes the target's name only once the whole file was written, flushed and
// closed without error. A save that fails on the way (a full disk, a file-size limit, an encoder
// error) removes its temporary: the target keeps its old bytes, or stays absent.
//
// What happens to the target, decided here:
// - The temporary is ".<name>.<six random letters>" in the target's folder, so that the rename
//   stays on one file system and is atomic. It is created with O_CREAT | O_EXCL (never following
//   a link) and a fresh name is drawn when one is taken, so no other file is ever opened or
//   overwritten through it. No thread is started; nothing is held between calls.
// - Permissions: a target that exists passes its mode (and its owner and group, where the
//   process may set them) to the new file; a new file gets the mode fopen would give it, 0666
//   less the umask, because the temporary is created with 0666 and the kernel applies the umask
//   (and a folder's default ACL) just as it does for fopen.
// - A target that is a symbolic link is written through: the links are followed (at most 40) to
//   the file they name, that file is replaced and the links stay. A link naming no file makes
//   that file, as fopen would.
// - ErrFileOpen, with nothing created: the target is a folder, or a file this process may not
//   write (a read-only file stays refused, as fopen refuses it), or the temporary cannot be
//   created (a missing or read-only folder, a name too long).
// - A target that exists but is no regular file (a device such as /dev/null, a FIFO), and a
//   name that leads through /proc to a file a process holds open (/dev/stdout), are written
//   directly, as they always were: there is no file to keep, or the open file is the target.
// - The new file is a new inode: other hard links to the old file keep the old bytes.
// - The data is not synced to the disk before the rename (that would make every save wait for
//   the disk); after a power cut the file system decides between the old and the new bytes.
#pragma once

#include <linux/limits.h>

#include "codecs/file_owner.h"

namespace tessel {

// The output of one save. Until finishReplacement succeeds, destroying it closes and removes
// the temporary, which leaves the target untouched.
struct ReplacedFile {
    StdioFile file;             // what the writer writes to
    char temp[PATH_MAX] = {};   // the temporary's name; empty when the target is written directly
    char target[PATH_MAX] = {}; // the name the temporary takes: the target, its links followed
    ReplacedFile() = default;
    ReplacedFile(const ReplacedFile &) = delete;
    ReplacedFile &operator=(const ReplacedFile &) = delete;
    ~ReplacedFile();
};

// Opens the output of a save of name. False with ErrFileOpen when it cannot be created.
bool openReplacement(const char *name, ReplacedFile *out);

// Flushes and closes the written output and gives it the target's name. False with
// ErrFileWrite when a byte did not reach the file or the rename failed (the target is then
// untouched and the temporary gone).
bool finishReplacement(ReplacedFile *out);

} // namespace tessel
