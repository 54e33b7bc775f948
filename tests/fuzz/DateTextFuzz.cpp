// The date texts: the run-time library's parser, the stored form and Oracle's to_date on any
// text. A date read is a valid one, and what is formatted from it reads back as the same date.
#include "FuzzCheck.h"
#include "platform/db/DateText.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The first line is the text, a second one (if any) a format model for to_date.
    const std::size_t lf = text.find('\n');
    const std::string value = text.substr(0, lf);
    const std::string format =
        lf == std::string::npos ? std::string(db::kOracleDateFormat) : text.substr(lf + 1);

    TDateTime dt = 0;
    if (TryStrToDateTime(value, dt)) {
        const std::string shown = FormatDateTime("yyyy-mm-dd hh:nn:ss", dt);
        TDateTime again = 0;
        FUZZ_CHECK(TryStrToDateTime(shown, again));
        FUZZ_CHECK(FormatDateTime("yyyy-mm-dd hh:nn:ss", again) == shown);
    }
    try {
        StrToDateTime(value);
    } catch (const EConvertError&) {
    }

    if (const auto civil = db::ParseDateText(value)) {
        FUZZ_CHECK(db::IsValidCivil(*civil));
        const std::string stored = db::FormatCivil(*civil);
        const auto back = db::ParseDateText(stored);
        FUZZ_CHECK(back && db::FormatCivil(*back) == stored);
    }
    std::string error;
    if (const auto civil = db::OracleToDate(value, format, error)) {
        FUZZ_CHECK(db::IsValidCivil(*civil));
        const std::string stored = db::FormatCivil(*civil);
        const auto back = db::OracleToDate(stored, db::kOracleDateFormat, error);
        FUZZ_CHECK(back && db::FormatCivil(*back) == stored);
    }
    return 0;
}
