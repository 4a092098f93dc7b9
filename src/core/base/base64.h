#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" fill), without line breaks.
#include <string>
#include <string_view>

namespace vendaro {

std::string Base64(std::string_view bytes);

}  // namespace vendaro
