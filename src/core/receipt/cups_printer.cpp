/*
 * Implements TextPrinter on libcups. Listing and choosing the default work on the destination
 * list. Printing goes through a CupsJob, which buffers all written text and sends it as one CUPS
 * job when closed. OpenCupsJob looks the destination up by "name/instance", refuses stopped or
 * non-accepting printers, copies the destination's options onto the job and fixes its document
 * format, so openJob sends plain text and printRaw raw bytes. When a lookup finds nothing,
 * SchedulerReachable tells a scheduler that is down apart from a printer that is missing. Dests,
 * NamedDest and CupsJob release the libcups memory they hold when destroyed.
 */
#include "core/receipt/cups_printer.h"

#include <cups/cups.h>

#include <cstring>
#include <utility>

namespace vendaro {

namespace {

// Owns a destination array of libcups.
class Dests {
  public:
    // cupsGetDests2 fills dests_ and returns the count; 0 means no destinations were obtained.
    Dests() { count_ = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_); }
    ~Dests() { cupsFreeDests(count_, dests_); }
    // Copies are forbidden because each copy would free the same array in its destructor.
    Dests(const Dests&) = delete;
    Dests& operator=(const Dests&) = delete;
    int count() const { return count_; }
    cups_dest_t* data() { return dests_; }
    cups_dest_t* begin() { return dests_; }
    cups_dest_t* end() { return dests_ + count_; }

  private:
    cups_dest_t* dests_ = nullptr;
    int count_ = 0;
};

// Owns one destination found by name (or the default one for an empty name).
class NamedDest {
  public:
    // The name is split at the first slash, so "Kasa/uctenky" looks up queue "Kasa", instance
    // "uctenky". Empty parts are passed as null, so an empty name asks for the default
    // destination.
    explicit NamedDest(const std::string& fullName) {
        std::string name = fullName;
        std::string instance;
        if (const auto slash = fullName.find('/'); slash != std::string::npos) {
            name = fullName.substr(0, slash);
            instance = fullName.substr(slash + 1);
        }
        dest_ = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : name.c_str(),
                                 instance.empty() ? nullptr : instance.c_str());
    }
    // cupsGetNamedDest returns a single destination, which is freed as an array of one.
    ~NamedDest() {
        if (dest_ != nullptr) {
            cupsFreeDests(1, dest_);
        }
    }
    NamedDest(const NamedDest&) = delete;
    NamedDest& operator=(const NamedDest&) = delete;
    cups_dest_t* get() const { return dest_; }

  private:
    cups_dest_t* dest_ = nullptr;
};

// Joins the destination back into the "name/instance" form that NamedDest and setDefaultPrinter
// split.
std::string FullName(const cups_dest_t& dest) {
    std::string name = dest.name;
    if (dest.instance != nullptr) {
        name += '/';
        name += dest.instance;
    }
    return name;
}

std::string Quoted(const std::string& name) {
    return "„" + name + "“";
}

// libcups answers a lookup on a scheduler that is down as if nothing were installed; ask the
// scheduler itself so that the operator learns the real reason.
bool SchedulerReachable() {
    // Connects to the configured server and port in blocking mode with a 5000 ms timeout. Only
    // whether the connection succeeds matters, so it is closed at once.
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (http == nullptr) {
        return false;
    }
    httpClose(http);
    return true;
}

std::string UnreachableText() {
    return std::string("Tiskový systém CUPS není dostupný (") + cupsServer() + ").";
}

// Prefers libcups's message, and uses the text of the last IPP status when that message is null or
// empty.
std::string LastErrorText() {
    const char* text = cupsLastErrorString();
    return text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError());
}

// Nothing reaches CUPS until close(). The text is only collected, with writeLine ending each line
// in "\n" and writeRaw adding bytes as given. The option array passed in is owned and freed by the
// destructor.
class CupsJob final : public TextPrintJob {
  public:
    CupsJob(std::string queue, std::string title, int numOptions, cups_option_t* options,
            const char* format = CUPS_FORMAT_TEXT)
        : queue_(std::move(queue)),
          title_(std::move(title)),
          numOptions_(numOptions),
          options_(options),
          format_(format) {}
    ~CupsJob() override { cupsFreeOptions(numOptions_, options_); }
    CupsJob(const CupsJob&) = delete;
    CupsJob& operator=(const CupsJob&) = delete;

    void writeLine(std::string_view line) override {
        text_ += line;
        text_ += '\n';
    }
    void writeRaw(std::string_view bytes) { text_ += bytes; }

    // Creates the job, starts its only document with the fixed format, writes the whole buffer and
    // finishes the document. Once a job exists, a failure finishes and cancels it before throwing,
    // so no half-sent job is left in the queue.
    void close() override {
        const int job =
            cupsCreateJob(CUPS_HTTP_DEFAULT, queue_.c_str(), title_.c_str(), numOptions_, options_);
        if (job == 0) {
            fail();
        }
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue_.c_str(), job, title_.c_str(), format_, 1) !=
                HTTP_STATUS_CONTINUE ||
            cupsWriteRequestData(CUPS_HTTP_DEFAULT, text_.data(), text_.size()) != HTTP_STATUS_CONTINUE) {
            const std::string reason = LastErrorText();
            cupsFinishDocument(CUPS_HTTP_DEFAULT, queue_.c_str());
            cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), job, 0);
            throw PrintError("Tiskárna " + Quoted(queue_) + " úlohu nepřijala: " + reason);
        }
        // Statuses above IPP_STATUS_OK_EVENTS_COMPLETE lie outside IPP's successful range.
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue_.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
            const std::string reason = LastErrorText();
            cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), job, 0);
            throw PrintError("Tiskárna " + Quoted(queue_) + " úlohu nepřijala: " + reason);
        }
    }

  private:
    [[noreturn]] void fail() const {
        throw PrintError("Tiskárna " + Quoted(queue_) + " úlohu nepřijala: " + LastErrorText());
    }

    std::string queue_;
    std::string title_;
    int numOptions_;
    cups_option_t* options_;
    const char* format_;
    std::string text_;
};

// A job on the named printer (the default one for an empty name) that takes documents of format.
std::unique_ptr<CupsJob> OpenCupsJob(const std::string& title, const std::string& printer,
                                     const char* format);

}  // namespace

// cupsSetServer applies to the calling thread only, so an empty server keeps the user's configured
// one.
CupsPrinter::CupsPrinter(std::string server) : server_(std::move(server)) {
    if (!server_.empty()) {
        cupsSetServer(server_.c_str());
    }
}

std::vector<std::string> CupsPrinter::printers() {
    Dests dests;
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(dests.count()));
    for (const auto& dest : dests) {
        names.push_back(FullName(dest));
    }
    return names;
}

// Returns an empty string when CUPS has no default destination.
std::string CupsPrinter::defaultPrinter() {
    NamedDest dest("");
    return dest.get() != nullptr ? FullName(*dest.get()) : std::string();
}

// The whole list is loaded because cupsSetDests2 saves all destinations with their is_default
// flags. Exactly the chosen one is flagged and the rest are cleared. An empty list from a
// reachable scheduler ends in the "not in the system" error, since cupsGetDest then finds nothing.
void CupsPrinter::setDefaultPrinter(const std::string& fullName) {
    Dests dests;
    if (dests.count() == 0 && !SchedulerReachable()) {
        throw PrintError(UnreachableText());
    }
    std::string name = fullName;
    std::string instance;
    if (const auto slash = fullName.find('/'); slash != std::string::npos) {
        name = fullName.substr(0, slash);
        instance = fullName.substr(slash + 1);
    }
    cups_dest_t* chosen =
        cupsGetDest(name.c_str(), instance.empty() ? nullptr : instance.c_str(), dests.count(), dests.data());
    if (chosen == nullptr) {
        throw PrintError("Tiskárna " + Quoted(fullName) + " není v systému.");
    }
    for (auto& dest : dests) {
        dest.is_default = &dest == chosen ? 1 : 0;
    }
    if (cupsSetDests2(CUPS_HTTP_DEFAULT, dests.count(), dests.data()) != 0) {
        throw PrintError("Volbu výchozí tiskárny nelze uložit: " + LastErrorText());
    }
}

std::unique_ptr<TextPrintJob> CupsPrinter::openJob(const std::string& title, const std::string& printer) {
    return OpenCupsJob(title, printer, CUPS_FORMAT_TEXT);
}

// The raw format makes CUPS pass the bytes through without filtering, as ESC/POS data needs.
void CupsPrinter::printRaw(const std::string& title, std::string_view bytes, const std::string& printer) {
    auto job = OpenCupsJob(title, printer, CUPS_FORMAT_RAW);
    job->writeRaw(bytes);
    job->close();
}

namespace {

// Checks run in order: lookup, scheduler reachability, then printer state. "5" is IPP's stopped
// printer state. cupsAddOption copies each name and value, so the job's options outlive dest,
// which is freed on return. The job is queued under the bare destination name, and an instance
// takes effect only through these copied options.
std::unique_ptr<CupsJob> OpenCupsJob(const std::string& title, const std::string& printer,
                                     const char* format) {
    NamedDest dest(printer);
    if (dest.get() == nullptr) {
        if (!SchedulerReachable()) {
            throw PrintError(UnreachableText());
        }
        if (printer.empty()) {
            throw PrintError("Není nastavena výchozí tiskárna.");
        }
        throw PrintError("Tiskárna " + Quoted(printer) + " není v systému.");
    }
    const cups_dest_t& d = *dest.get();
    const std::string name = FullName(d);
    const char* state = cupsGetOption("printer-state", d.num_options, d.options);
    if (state != nullptr && std::strcmp(state, "5") == 0) {
        throw PrintError("Tiskárna " + Quoted(name) + " je zastavená.");
    }
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", d.num_options, d.options);
    if (accepting != nullptr && std::strcmp(accepting, "false") == 0) {
        throw PrintError("Tiskárna " + Quoted(name) + " nepřijímá tiskové úlohy.");
    }
    // The destination's own options (those of an instance, the user's lpoptions) go with the job,
    // as lp sends them.
    cups_option_t* options = nullptr;
    int numOptions = 0;
    for (int i = 0; i < d.num_options; ++i) {
        numOptions = cupsAddOption(d.options[i].name, d.options[i].value, numOptions, &options);
    }
    return std::make_unique<CupsJob>(d.name, title, numOptions, options, format);
}

}  // namespace

}  // namespace vendaro
