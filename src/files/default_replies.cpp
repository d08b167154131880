#include "files/default_replies.h"

#include "net/file_text.h"

#include <cstddef>
#include <string>

// resources/default_replies.txt, compiled in by vantrel_embed (cmake/embed.cmake).
namespace vantrel::embedded {
extern const unsigned char vantrel_default_replies[];
extern const std::size_t vantrel_default_replies_size;
}  // namespace vantrel::embedded

namespace vantrel::files {

std::string DefaultReplyTexts() {
  using namespace vantrel::embedded;
  return net::TextOfFile(
      std::string_view(reinterpret_cast<const char*>(vantrel_default_replies), vantrel_default_replies_size));
}

}  // namespace vantrel::files
