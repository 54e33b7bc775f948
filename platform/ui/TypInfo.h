#pragma once
// Run-time type information: the published properties of an object (its Qt properties) read and
// written by name, and a published method (a Q_INVOKABLE one) found by name. Names are matched
// without regard to ASCII case. Strings are GBK.
#include "platform/rtl/Exception.h"

#include <QObject>
#include <cstdint>
#include <string>

class EPropertyError : public Exception {
public:
    using Exception::Exception;
};

bool IsPublishedProp(const QObject* object, const std::string& name);

// Integers, booleans, enumerations and addresses held in integer properties.
std::int64_t GetOrdProp(const QObject* object, const std::string& name);
void SetOrdProp(QObject* object, const std::string& name, std::int64_t value);
// QString properties convert to and from GBK; QByteArray and std::string ones hold the bytes.
std::string GetStrProp(const QObject* object, const std::string& name);
void SetStrProp(QObject* object, const std::string& name, const std::string& value);
// Floating-point properties (a date-time is its day count).
double GetFloatProp(const QObject* object, const std::string& name);
void SetFloatProp(QObject* object, const std::string& name, double value);
QObject* GetObjectProp(const QObject* object, const std::string& name);

// A published method bound to its object: code and data, as a method pointer holds them.
class TMethod {
public:
    TMethod() = default;
    TMethod(QObject* data, int methodIndex) : data_(data), index_(methodIndex) {}

    bool Assigned() const { return data_ != nullptr && index_ >= 0; }
    QObject* Data() const { return data_; }
    bool operator==(const TMethod&) const = default;

    // Calls a method without parameters, or with one parameter of an object-pointer type (a null
    // argument allowed). Errors of the method reach the caller; an unassigned method, a wrong
    // parameter list or an argument of the wrong class raise an Exception.
    void operator()() const;
    void operator()(QObject* argument) const;

private:
    QObject* data_ = nullptr;
    int index_ = -1;
};

// The published method of that name (a slot or a Q_INVOKABLE method); unassigned when none.
TMethod MethodAddress(QObject* object, const std::string& name);
