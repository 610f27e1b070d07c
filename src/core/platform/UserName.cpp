#include "core/platform/UserName.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

QString SystemLogonUserName() {
    QString name;
#ifdef Q_OS_WIN
    char buffer[25] = {};
    DWORD size = sizeof buffer;
    if (GetUserNameA(buffer, &size))
        name = QString::fromLocal8Bit(buffer);
#else
    if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr)
        name = QString::fromLocal8Bit(entry->pw_name);
#endif
    // The name has to fit 24 characters; a longer one is not known at all.
    return name.size() <= 24 ? name : QString();
}
