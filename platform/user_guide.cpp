/*
 * Finds a guide page by trying the plain file and then its .gz form in a folder relative to the
 * program's, and falls back to the bare page name.
 */
#include "platform/user_guide.h"

#include <filesystem>

#include "build_info.h"
#include "platform/environment.h"

namespace platform {

std::string GuidePage(FileSystem& files, const std::optional<std::string>& program_folder,
                      std::string_view page) {
  if (program_folder) {
    // lexically_normal folds "." and ".." in the path's text alone, without consulting the file
    // system.
    const std::filesystem::path folder =
        (std::filesystem::path(*program_folder) / build_info::kGuideFromPrograms).lexically_normal();
    for (const char* compression : {"", ".gz"}) {
      const std::string path = (folder / page).string() + compression;
      if (files.Status(path).kind == FileStatus::Kind::kFile) return path;
    }
  }
  return std::string(page);
}

std::string GuidePage(FileSystem& files, std::string_view page) {
  return GuidePage(files, ProgramFolder(), page);
}

}  // namespace platform
