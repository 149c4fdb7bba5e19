#pragma once

// libcurl's process-wide set-up, done once before the first handle.
namespace CurlGlobal {

void EnsureInitialized();

} // namespace CurlGlobal
