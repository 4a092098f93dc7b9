#pragma once
// The text printer on CUPS. The printers are the CUPS destinations in CUPS's order (instances as
// "name/instance"); the default printer is the user's CUPS default, the one `lpoptions -d` sets.
// A job is one CUPS job of plain UTF-8 text (document format text/plain), one line per "\n":
// a raw queue hands the bytes to a receipt printer unchanged, a queue with a driver renders them
// in a fixed-pitch font. A raw job (printRaw) is sent as application/vnd.cups-raw, which no
// queue filters.
//
// libcups keeps its connection settings per thread: use one CupsPrinter from the thread that
// made it.
#include <string>

#include "core/receipt/text_printer.h"

namespace vendaro {

class CupsPrinter final : public TextPrinter {
  public:
    // server: empty for the user's CUPS server (CUPS_SERVER, client.conf, the local scheduler);
    // otherwise a host[:port] or the path of a scheduler's local socket, used by this thread.
    explicit CupsPrinter(std::string server = {});

    std::vector<std::string> printers() override;
    std::string defaultPrinter() override;
    void setDefaultPrinter(const std::string& name) override;
    std::unique_ptr<TextPrintJob> openJob(const std::string& title, const std::string& printer = {}) override;
    void printRaw(const std::string& title, std::string_view bytes, const std::string& printer = {}) override;

  private:
    std::string server_;
};

}  // namespace vendaro
