// The EET answer reader: the service's SOAP envelope as it arrives over the network. Input: the
// answer's body.
//
// Properties: nothing crashes, leaks or loops; a refused answer is one of the program's own
// errors (EetAnswerError, or Error for text that is not XML), never anything else.
#include <cstdint>
#include <string>

#include "core/base/errors.h"
#include "core/eet/eet_message.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    try {
        const auto answer = vendaro::ParseOdpoved(body);
        if (answer) {
            FUZZ_CHECK(answer->hasPotvrzeni || answer->fik.empty());
            for (const auto& warning : answer->varovani) {
                (void)warning.text.size();
            }
        }
    } catch (const vendaro::Error&) {
    }
    return 0;
}
