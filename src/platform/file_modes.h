#pragma once
// Who may read what the program writes. The program runs with a private umask, so everything it and
// the web engine's processes create (the history, settings, the engine's storage and caches) is closed
// to others from the moment it exists, whichever library makes it and whenever. What the user saves
// for themselves (exports, saved images) is the exception: it gets the modes the user's own umask
// gives, as a file saved by any other program would.

#include <filesystem>

#include "platform/result.h"

namespace platform {

// The umask the program runs with: nothing for group or others.
constexpr unsigned kPrivateUmask = 077;

// Replaces the process's umask with kPrivateUmask and remembers the one it had. Only the first call
// remembers; later ones find the private umask in place and change nothing. Call before the web
// engine starts: its processes inherit the umask when they are started.
void adopt_private_umask();

// Tests: puts back the umask that adopt_private_umask replaced, and forgets it.
void forget_adopted_umask();

// The user's umask: the one adopt_private_umask replaced, else the process's own.
unsigned user_umask();

// A new file the user saves: 0666 without the bits of the user's umask (0644 for the usual 022).
unsigned user_file_mode();

// The mode a file the user saves at `path` gets: that of the regular file there now (not through a
// link), which its owner may have chosen, else user_file_mode().
unsigned user_file_mode_for(const std::filesystem::path& path);

// Creates `dir` and its missing parents for the user's own files, each new folder 0777 without the
// bits of the user's umask (as far as the file system keeps modes). Folders that exist already are
// left as they are.
Result<void> create_user_dirs(const std::filesystem::path& dir);

// Gives `file`, which the program created for the user, user_file_mode(). Best effort: some file
// systems (a FAT stick) keep no modes, and the file is the user's either way.
void give_user_file_mode(const std::filesystem::path& file);

}  // namespace platform
