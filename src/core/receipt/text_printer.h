#pragma once
// The text printer seam: the system's printers, the default printer, and print jobs of plain
// text lines, or of a printer's own bytes. The program prints through CUPS (cups_printer.h).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/errors.h"

namespace vendaro {

// A printer that cannot be reached, found or used; the message is a Czech sentence for the
// operator.
class PrintError : public Error {
  public:
    using Error::Error;
    const char* className() const noexcept override { return "EPrinter"; }
};

// One print job: lines are collected and sent together by close(), so a job that fails half-way
// or is never closed prints nothing.
class TextPrintJob {
  public:
    virtual ~TextPrintJob() = default;
    virtual void writeLine(std::string_view line) = 0;
    // Sends the job to the printer. Throws PrintError when the printer refuses it.
    virtual void close() = 0;
};

class TextPrinter {
  public:
    virtual ~TextPrinter() = default;

    // Names of the installed printers in the system's order; empty when there are none or the
    // printing system cannot be reached.
    virtual std::vector<std::string> printers() = 0;
    // The current default printer; empty when there is none.
    virtual std::string defaultPrinter() = 0;
    // Makes the named printer the default. Throws PrintError when it is not installed or the
    // choice cannot be stored.
    virtual void setDefaultPrinter(const std::string& name) = 0;
    // Opens a job on the named printer, on the default printer when printer is empty. Throws
    // PrintError when there is no such printer or it does not take jobs (stopped, refusing).
    virtual std::unique_ptr<TextPrintJob> openJob(const std::string& title,
                                                  const std::string& printer = {}) = 0;
    // Sends the bytes unchanged as one job (a raw job, as `lp -o raw` sends it): a receipt
    // printer's own command language. Throws PrintError as openJob and TextPrintJob::close do.
    virtual void printRaw(const std::string& title, std::string_view bytes,
                          const std::string& printer = {}) = 0;
};

}  // namespace vendaro
