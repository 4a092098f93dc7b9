/*
 * Builds the comma-separated list of hosts kept off the proxy: the three loopback names first,
 * then no_proxy's value, or NO_PROXY's when no_proxy is unset or empty.
 */
#include "core/base/no_proxy.h"

#include <cstdlib>

namespace vendaro {

std::string NoProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    const char* env = std::getenv("no_proxy");
    if (env == nullptr || *env == '\0') {
        env = std::getenv("NO_PROXY");
    }
    if (env != nullptr && *env != '\0') {
        list += ",";
        list += env;
    }
    return list;
}

}  // namespace vendaro
