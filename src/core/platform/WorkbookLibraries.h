// The spreadsheet writer and the zip reader, opened at their first use instead of at start-up:
// with the cryptography library both bring, loading them is a fifth of norix-cli's start-up, and
// most runs (a read, a recall, the live panel) never save a workbook.
#pragma once

#include <QString>

#include <xlsxwriter.h>
#include <zip.h>

// The calls used of each library, one list each: the struct and its loading both come from it.
#define NORIX_XLSXWRITER_CALLS(CALL)                                                                         \
    CALL(workbook_new_opt)                                                                                   \
    CALL(workbook_add_worksheet)                                                                             \
    CALL(workbook_add_format)                                                                                \
    CALL(workbook_close)                                                                                     \
    CALL(format_set_align)                                                                                   \
    CALL(format_set_num_format)                                                                              \
    CALL(worksheet_set_column)                                                                               \
    CALL(worksheet_write_number)                                                                             \
    CALL(worksheet_write_string)                                                                             \
    CALL(lxw_strerror)

#define NORIX_ZIP_CALLS(CALL)                                                                                \
    CALL(zip_open)                                                                                           \
    CALL(zip_get_num_entries)                                                                                \
    CALL(zip_discard)                                                                                        \
    CALL(zip_stat_init)                                                                                      \
    CALL(zip_stat_index)                                                                                     \
    CALL(zip_fopen_index)                                                                                    \
    CALL(zip_fread)                                                                                          \
    CALL(zip_fclose)                                                                                         \
    CALL(zip_get_error)                                                                                      \
    CALL(zip_file_get_error)                                                                                 \
    CALL(zip_error_code_zip)                                                                                 \
    CALL(zip_error_init_with_code)                                                                           \
    CALL(zip_error_strerror)                                                                                 \
    CALL(zip_error_fini)

#define NORIX_CALL_POINTER(name) decltype(&::name) name = nullptr;
struct XlsxWriterCalls {
    NORIX_XLSXWRITER_CALLS(NORIX_CALL_POINTER)
};
struct ZipCalls {
    NORIX_ZIP_CALLS(NORIX_CALL_POINTER)
};
#undef NORIX_CALL_POINTER

// The library's calls, opened once for the whole program; nullptr, with the reason in `error`,
// when the library or one of its calls cannot be found. Safe from any thread.
const XlsxWriterCalls* XlsxWriterLibrary(QString& error);
const ZipCalls* ZipLibrary(QString& error);
