#pragma once
// libxlsxwriter reached through a table of its functions, loaded on the first workbook written:
// a desk that exports none never maps it and the crypto library behind it. The types and
// constants are xlsxwriter.h's own; XlsxWriterCalls.h turns the export's plain calls into calls
// through the table (the same scheme as libpq's, platform/db/LibPq.h).
#include <xlsxwriter.h>

// Every libxlsxwriter function the export calls; one missing here fails to link: add it.
#define VELMORA_XLSXWRITER_FUNCTIONS(X)                                                            \
    X(format_set_align)                                                                            \
    X(format_set_bg_color)                                                                         \
    X(format_set_bold)                                                                             \
    X(format_set_border)                                                                           \
    X(format_set_font_size)                                                                        \
    X(format_set_num_format)                                                                       \
    X(lxw_strerror)                                                                                \
    X(workbook_add_format)                                                                         \
    X(workbook_add_worksheet)                                                                      \
    X(workbook_close)                                                                              \
    X(workbook_new)                                                                                \
    X(worksheet_freeze_panes)                                                                      \
    X(worksheet_merge_range)                                                                       \
    X(worksheet_set_column)                                                                        \
    X(worksheet_write_blank)                                                                       \
    X(worksheet_write_number)                                                                      \
    X(worksheet_write_string)

namespace desk {

struct XlsxWriterApi {
#define VELMORA_XLSXWRITER_POINTER(name) decltype(&::name) name = nullptr;
    VELMORA_XLSXWRITER_FUNCTIONS(VELMORA_XLSXWRITER_POINTER)
#undef VELMORA_XLSXWRITER_POINTER
};

// The table, loading libxlsxwriter.so.4 on the first call; an Exception (GBK) that says what to
// install when it cannot be loaded, and again at every call until it can.
const XlsxWriterApi& XlsxWriter();

} // namespace desk
