/*
 * Opens the two libraries with dlopen and looks up each needed function by name. The public
 * functions keep one loaded table per library in a local static, which is filled at the first
 * call. OpenedLibrary collects the first error on the way, and an empty error is what marks a
 * table as usable.
 */
#include "platform/WorkbookLibraries.h"

#include <dlfcn.h>

namespace {

// Opens a library by the run-time name of the version this program was built against.
class OpenedLibrary {
public:
    // RTLD_NOW binds the library's undefined symbols at once, so an unresolvable one fails here
    // and not in the middle of a later call. RTLD_LOCAL keeps its symbols out of the lookups of
    // libraries loaded afterwards.
    explicit OpenedLibrary(const char* soname)
        : soname(soname), handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (handle == nullptr)
            error = QString::fromLocal8Bit(dlerror());
    }
    // Kept open for the program's life: the calls stay valid.

    template <typename Call> void Resolve(Call& call, const char* name) {
        // Keeps the dlopen error as the reason; the call stays null.
        if (handle == nullptr)
            return;
        call = reinterpret_cast<Call>(dlsym(handle, name));
        // Records just the first missing name; later lookups still run but don't overwrite it.
        if (call == nullptr && error.isEmpty())
            error =
                QStringLiteral("%1 has no %2").arg(QString::fromLatin1(soname), QString::fromLatin1(name));
    }

    const char* soname;
    void* handle;
    QString error;
};

// One name serves as both the table's member and the symbol looked up, so the two can't drift
// apart.
#define NORIX_RESOLVE(library, calls, name) library.Resolve(calls.name, #name)

struct LoadedXlsxWriter {
    XlsxWriterCalls calls{};
    QString error;
    LoadedXlsxWriter() {
        OpenedLibrary library(NORIX_XLSXWRITER_SONAME);
        NORIX_RESOLVE(library, calls, workbook_new_opt);
        NORIX_RESOLVE(library, calls, workbook_add_worksheet);
        NORIX_RESOLVE(library, calls, workbook_add_format);
        NORIX_RESOLVE(library, calls, workbook_close);
        NORIX_RESOLVE(library, calls, format_set_align);
        NORIX_RESOLVE(library, calls, format_set_num_format);
        NORIX_RESOLVE(library, calls, worksheet_set_column);
        NORIX_RESOLVE(library, calls, worksheet_write_number);
        NORIX_RESOLVE(library, calls, worksheet_write_string);
        NORIX_RESOLVE(library, calls, lxw_strerror);
        // The error is copied because the wrapper ends with this constructor, while the library
        // stays open.
        error = library.error;
    }
};

struct LoadedZip {
    ZipCalls calls{};
    QString error;
    LoadedZip() {
        OpenedLibrary library(NORIX_LIBZIP_SONAME);
        NORIX_RESOLVE(library, calls, zip_open);
        NORIX_RESOLVE(library, calls, zip_get_num_entries);
        NORIX_RESOLVE(library, calls, zip_discard);
        NORIX_RESOLVE(library, calls, zip_stat_init);
        NORIX_RESOLVE(library, calls, zip_stat_index);
        NORIX_RESOLVE(library, calls, zip_fopen_index);
        NORIX_RESOLVE(library, calls, zip_fread);
        NORIX_RESOLVE(library, calls, zip_fclose);
        NORIX_RESOLVE(library, calls, zip_get_error);
        NORIX_RESOLVE(library, calls, zip_file_get_error);
        NORIX_RESOLVE(library, calls, zip_error_code_zip);
        NORIX_RESOLVE(library, calls, zip_error_init_with_code);
        NORIX_RESOLVE(library, calls, zip_error_strerror);
        NORIX_RESOLVE(library, calls, zip_error_fini);
        error = library.error;
    }
};

#undef NORIX_RESOLVE

} // namespace

const XlsxWriterCalls* XlsxWriterLibrary(QString& error) {
    // C++ initialises a local static once, with other threads waiting for it. A failed load is
    // kept too: later calls return the same error without trying again.
    static const LoadedXlsxWriter loaded;
    error = loaded.error;
    return loaded.error.isEmpty() ? &loaded.calls : nullptr;
}

const ZipCalls* ZipLibrary(QString& error) {
    static const LoadedZip loaded;
    error = loaded.error;
    // The caller gets a pointer into the static table and must not delete it.
    return loaded.error.isEmpty() ? &loaded.calls : nullptr;
}
