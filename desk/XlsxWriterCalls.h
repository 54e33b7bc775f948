#pragma once
// For the workbook export only (no other code may see these macros): its libxlsxwriter calls go
// through the table of XlsxWriter.h, so the code reads as plain libxlsxwriter. The macros are
// object-like, so a call such as workbook_close(w) becomes
// (::desk::XlsxWriter().workbook_close)(w).
#include "desk/XlsxWriter.h"

#define VELMORA_XLSXWRITER_CALL(name) (::desk::XlsxWriter().name)
#define format_set_align VELMORA_XLSXWRITER_CALL(format_set_align)
#define format_set_bg_color VELMORA_XLSXWRITER_CALL(format_set_bg_color)
#define format_set_bold VELMORA_XLSXWRITER_CALL(format_set_bold)
#define format_set_border VELMORA_XLSXWRITER_CALL(format_set_border)
#define format_set_font_size VELMORA_XLSXWRITER_CALL(format_set_font_size)
#define format_set_num_format VELMORA_XLSXWRITER_CALL(format_set_num_format)
#define lxw_strerror VELMORA_XLSXWRITER_CALL(lxw_strerror)
#define workbook_add_format VELMORA_XLSXWRITER_CALL(workbook_add_format)
#define workbook_add_worksheet VELMORA_XLSXWRITER_CALL(workbook_add_worksheet)
#define workbook_close VELMORA_XLSXWRITER_CALL(workbook_close)
#define workbook_new VELMORA_XLSXWRITER_CALL(workbook_new)
#define worksheet_freeze_panes VELMORA_XLSXWRITER_CALL(worksheet_freeze_panes)
#define worksheet_merge_range VELMORA_XLSXWRITER_CALL(worksheet_merge_range)
#define worksheet_set_column VELMORA_XLSXWRITER_CALL(worksheet_set_column)
#define worksheet_write_blank VELMORA_XLSXWRITER_CALL(worksheet_write_blank)
#define worksheet_write_number VELMORA_XLSXWRITER_CALL(worksheet_write_number)
#define worksheet_write_string VELMORA_XLSXWRITER_CALL(worksheet_write_string)
