#pragma once
// The hosts that never go through a proxy for the register's HTTPS calls: loopback first, then
// whatever the environment (no_proxy, else NO_PROXY) excludes.
#include <string>

namespace vendaro {

std::string NoProxyList();

}  // namespace vendaro
