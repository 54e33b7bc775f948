#pragma once
// Module text where it meets desk text. Both are std::string: the module's are GBK bytes, the
// desk's UTF-8. Where they meet (the desk's session, the bridge that calls exec) the module's
// travel as TModuleText, so that a UTF-8 string passed for one, or one used as UTF-8, does not
// compile; the conversions are spelled out.
#include "platform/text/Gbk.h"

#include <string>
#include <string_view>
#include <utility>

class TModuleText {
public:
    TModuleText() = default;
    // Bytes already in GBK (from the module, a dataset or the login dialog).
    explicit TModuleText(std::string gbkBytes) : bytes_(std::move(gbkBytes)) {}
    static TModuleText FromUtf8(std::string_view utf8) { return TModuleText(gbk::fromUtf8(utf8)); }

    const std::string& Gbk() const { return bytes_; }
    std::string Utf8() const { return gbk::toUtf8(bytes_); }
    bool Empty() const { return bytes_.empty(); }

    bool operator==(const TModuleText&) const = default;

private:
    std::string bytes_;
};
