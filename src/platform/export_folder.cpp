/*
 * Chooses the folder by whether Downloads can be named, then creates it, reporting a failure as
 * text and, on request, as a step.
 */
#include "platform/export_folder.h"

#include "platform/atomic_file.h"
#include "platform/file_modes.h"

namespace platform {

Result<std::filesystem::path> prepare_export_folder(App& app, ExportFolderStep* failed_step) {
  auto fail = [failed_step](ExportFolderStep step, const std::string& why) -> Result<std::filesystem::path> {
    // Written on failure only; after a success the caller's variable is unchanged.
    if (failed_step != nullptr) *failed_step = step;
    return make_error(why);
  };
  Result<std::filesystem::path> downloads = app.download_dir();
  if (downloads) {
    // A Downloads folder that cannot be made is an error, not a reason to fall back.
    if (Result<void> made = create_user_dirs(*downloads); !made) return fail(ExportFolderStep::kMake, made.error());
    return downloads;
  }
  Result<std::filesystem::path> data = app.app_data_dir();
  if (!data) return fail(ExportFolderStep::kName, data.error());
  if (Result<void> made = create_private_dirs(*data); !made) return fail(ExportFolderStep::kMake, made.error());
  return data;
}

}  // namespace platform
