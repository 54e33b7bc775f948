#include "desk/XlsxWriter.h"
#include "platform/db/SharedLibrary.h"

namespace desk {
namespace {

XlsxWriterApi resolveXlsxWriter() {
    static db::SharedLibrary library("libxlsxwriter.so.4", "Excel 导出库", "libxlsxwriter4");
    XlsxWriterApi api;
#define VELMORA_XLSXWRITER_RESOLVE(name) library.Resolve(api.name, #name);
    VELMORA_XLSXWRITER_FUNCTIONS(VELMORA_XLSXWRITER_RESOLVE)
#undef VELMORA_XLSXWRITER_RESOLVE
    return api;
}

} // namespace

const XlsxWriterApi& XlsxWriter() {
    // A throwing initialiser leaves the static unset: the next call tries again.
    static const XlsxWriterApi api = resolveXlsxWriter();
    return api;
}

} // namespace desk
