// The error that the kit throws.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

namespace trell {

class ConversionError : public std::runtime_error {
public:
    // A conversion that failed. Its code names the place that raised it: "Converter-186".
    explicit ConversionError(const std::string& message, std::source_location where = std::source_location::current());

    // The same with a code that stays put when the source moves, because reports are grouped by it.
    ConversionError(const std::string& message, std::string code);

    // A request that the system declines: an unsupported format, an unsafe output.
    static ConversionError refusal(const std::string& message,
                                   std::source_location where = std::source_location::current());
    static ConversionError refusal(const std::string& message, std::string code);

    std::string message() const { return what(); }
    bool refused() const { return refused_; }
    const std::string& code() const { return code_; }

    // The code of any error. One of the operating system gives its domain and number: "generic-2".
    static std::string codeOf(const std::exception& error);

private:
    std::string code_;
    bool refused_ = false;
};

}  // namespace trell
