#pragma once
// The register's exceptions. Expected conditions never throw: they go through the operator seam.
// These are for what the routines treat as programming or data errors; one that escapes an event
// handler reaches the exception logger.
#include <stdexcept>
#include <string>

namespace vendaro {

class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    // Class name as the exception log writes it (e.g. "EConvertError").
    virtual const char* className() const noexcept { return "Exception"; }
};

// A text that is not a number, a colour or a date.
class ConversionError : public Error {
  public:
    using Error::Error;
    const char* className() const noexcept override { return "EConvertError"; }
};

// A value outside what the routine can represent.
class RangeError : public Error {
  public:
    using Error::Error;
    const char* className() const noexcept override { return "ERangeError"; }
};

// A file could not be written; message "Unable to write to <path>".
class WriteError : public Error {
  public:
    explicit WriteError(const std::string& path) : Error("Unable to write to " + path), path_(path) {}
    const std::string& path() const noexcept { return path_; }
    const char* className() const noexcept override { return "EIniFileException"; }

  private:
    std::string path_;
};

}  // namespace vendaro
