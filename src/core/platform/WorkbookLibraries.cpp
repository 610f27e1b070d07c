/*
 * Opens libxlsxwriter and libzip at run time and fills a table of function pointers for each. An
 * accessor loads its library on the first call and hands out the same table from then on, or null
 * with a reason when the library or one of the listed functions is missing.
 */
#include "core/platform/WorkbookLibraries.h"

#include <dlfcn.h>

namespace {

// A library opened by the run-time name of the version this program was built against, and kept
// open for the program's life so that its calls stay valid.
class OpenedLibrary {
public:
    explicit OpenedLibrary(const char* soname)
        : soname(soname), handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (handle == nullptr)
            error = QString::fromLocal8Bit(dlerror());
    }

    template <typename Call> void Resolve(Call& call, const char* name) {
        if (handle == nullptr)
            return;
        call = reinterpret_cast<Call>(dlsym(handle, name));
        // Keeps the first missing name as the reason; later ones do not overwrite it.
        if (call == nullptr && error.isEmpty())
            error =
                QStringLiteral("%1 has no %2").arg(QString::fromLatin1(soname), QString::fromLatin1(name));
    }

    const char* soname;
    void* handle;
    QString error;
};

template <typename Calls> struct LoadedLibrary {
    Calls calls;
    QString error;
};

// Turns a listed name into its lookup: zip_open becomes library.Resolve(loaded.calls.zip_open,
// "zip_open");
#define NORIX_RESOLVE_CALL(name) library.Resolve(loaded.calls.name, #name);

LoadedLibrary<XlsxWriterCalls> LoadXlsxWriter() {
    LoadedLibrary<XlsxWriterCalls> loaded;
    OpenedLibrary library(NORIX_XLSXWRITER_SONAME);
    NORIX_XLSXWRITER_CALLS(NORIX_RESOLVE_CALL)
    loaded.error = library.error;
    return loaded;
}

LoadedLibrary<ZipCalls> LoadZip() {
    LoadedLibrary<ZipCalls> loaded;
    OpenedLibrary library(NORIX_LIBZIP_SONAME);
    NORIX_ZIP_CALLS(NORIX_RESOLVE_CALL)
    loaded.error = library.error;
    return loaded;
}

#undef NORIX_RESOLVE_CALL

template <typename Calls> const Calls* Available(const LoadedLibrary<Calls>& loaded, QString& error) {
    error = loaded.error;
    // Points into the caller's object, which must outlive the pointer; both callers pass a static.
    return loaded.error.isEmpty() ? &loaded.calls : nullptr;
}

} // namespace

const XlsxWriterCalls* XlsxWriterLibrary(QString& error) {
    // A static local is initialised once even when two save threads arrive together. A failed load
    // is kept as well, not tried again.
    static const LoadedLibrary<XlsxWriterCalls> loaded = LoadXlsxWriter();
    return Available(loaded, error);
}

const ZipCalls* ZipLibrary(QString& error) {
    static const LoadedLibrary<ZipCalls> loaded = LoadZip();
    return Available(loaded, error);
}
