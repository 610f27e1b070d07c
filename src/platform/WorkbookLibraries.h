// The spreadsheet writer and the zip reader, opened at their first use instead of at start-up:
// with the cryptography library both bring, loading them is a fifth of norix-cli's start-up, and
// most runs (a read, a recall, the live panel) never save a workbook.
#pragma once

#include <QString>

#include <xlsxwriter.h>
#include <zip.h>

struct XlsxWriterCalls {
    decltype(&::workbook_new_opt) workbook_new_opt;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet;
    decltype(&::workbook_add_format) workbook_add_format;
    decltype(&::workbook_close) workbook_close;
    decltype(&::format_set_align) format_set_align;
    decltype(&::format_set_num_format) format_set_num_format;
    decltype(&::worksheet_set_column) worksheet_set_column;
    decltype(&::worksheet_write_number) worksheet_write_number;
    decltype(&::worksheet_write_string) worksheet_write_string;
    decltype(&::lxw_strerror) lxw_strerror;
};

struct ZipCalls {
    decltype(&::zip_open) zip_open;
    decltype(&::zip_get_num_entries) zip_get_num_entries;
    decltype(&::zip_discard) zip_discard;
    decltype(&::zip_stat_init) zip_stat_init;
    decltype(&::zip_stat_index) zip_stat_index;
    decltype(&::zip_fopen_index) zip_fopen_index;
    decltype(&::zip_fread) zip_fread;
    decltype(&::zip_fclose) zip_fclose;
    decltype(&::zip_get_error) zip_get_error;
    decltype(&::zip_file_get_error) zip_file_get_error;
    decltype(&::zip_error_code_zip) zip_error_code_zip;
    decltype(&::zip_error_init_with_code) zip_error_init_with_code;
    decltype(&::zip_error_strerror) zip_error_strerror;
    decltype(&::zip_error_fini) zip_error_fini;
};

// The library's calls, opened once for the whole program; nullptr, with the reason in `error`,
// when the library or one of its calls cannot be found. Safe from any thread.
const XlsxWriterCalls* XlsxWriterLibrary(QString& error);
const ZipCalls* ZipLibrary(QString& error);
