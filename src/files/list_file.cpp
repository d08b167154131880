#include "files/list_file.h"

#include "platform/files.h"

#include <cstring>

namespace vantrel::files {

std::string WriteListFile(const std::string& path, std::string_view bytes, const FileWriter& writer) {
  std::string temporary;
  platform::File file = platform::File::CreateBeside(path, temporary);
  if (!file.ok()) return std::string("cannot create a file beside ") + path + ": " + std::strerror(file.error());
  int error = platform::WriteAll(file.descriptor(), bytes, writer);
  if (error == 0) error = file.SyncData();
  if (const int closed = file.Close(); closed != 0 && error == 0) error = closed;
  if (error == 0) error = platform::MoveOver(temporary, path);
  if (error != 0) {
    platform::RemoveFile(temporary);
    return "cannot write " + path + ": " + std::strerror(error);
  }
  return {};
}

std::string ReadListFile(const std::string& path) {
  // A list the user picked may be reached through a link; what cannot be read (a folder, say) gives what arrived.
  platform::File file = platform::File::Open(path, platform::File::Mode::kPicked);
  if (!file.ok()) return {};
  std::string out;
  file.ReadAll(out);
  return out;
}

}  // namespace vantrel::files
