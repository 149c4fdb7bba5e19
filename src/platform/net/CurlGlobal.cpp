/*
 * Lets several threads ask for libcurl: one runs curl_global_init, the others wait for it.
 */
#include "platform/net/CurlGlobal.h"

#include <curl/curl.h>
#include <mutex>

namespace CurlGlobal {

void EnsureInitialized()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace CurlGlobal
