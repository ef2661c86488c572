#pragma once
// The one folder the user's exports and saved images go to, made when a fresh profile has none yet.

#include <filesystem>

#include "platform/app.h"
#include "platform/result.h"

namespace platform {

// The step at which preparing the export folder failed.
enum class ExportFolderStep { kName, kMake };

// The folder the user's files go to: the Downloads folder as the desktop names it, else (when no
// Downloads folder can be named) the application data directory. A Downloads folder that is not there
// yet is made with its missing parents as the user's own, with the modes of the user's umask (0755 for
// the usual 022); the data directory, should it be missing, is made readable by this user alone, as at
// every start. On failure the error is the text of the step that failed, and `failed_step`, when given,
// says which: kName when neither folder can be named (the data directory's reason), kMake when the
// folder cannot be made ("mkdir /home/u/Downloads: Permission denied").
Result<std::filesystem::path> prepare_export_folder(App& app, ExportFolderStep* failed_step = nullptr);

}  // namespace platform
