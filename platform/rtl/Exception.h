#pragma once
// The base error class of the run-time library. Message holds GBK text.
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }

    std::string Message;
};

// The silent error: it stops the action in progress and is never shown.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// A text that is not a date, a number or whatever the conversion expected.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] inline void Abort() {
    throw EAbort();
}
