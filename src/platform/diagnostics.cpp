#include "platform/diagnostics.h"

#include <cstdio>
#include <string>

namespace vantrel::platform {

void Diagnose(std::string_view line) {
  std::string whole = "vantrel: ";
  whole.append(line);
  whole += '\n';
  std::fwrite(whole.data(), 1, whole.size(), stderr);
}

}  // namespace vantrel::platform
