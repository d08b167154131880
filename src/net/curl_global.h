#pragma once

namespace vantrel::net {
// Initialises libcurl once for the process, however many threads arrive together.
void EnsureCurlGlobal();
}  // namespace vantrel::net
