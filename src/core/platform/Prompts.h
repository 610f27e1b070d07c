// Input boxes and message boxes behind one seam, so windows can be driven by a script in tests.
#pragma once

#include <QString>

enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgAnswer { Ok, Cancel, Yes, No };

class Prompts {
public:
    virtual ~Prompts() = default;

    // Cancel and an empty answer both give the empty text.
    virtual QString InputBox(const QString& prompt, const QString& title, const QString& preset = {},
                             bool masked = false) = 0;

    // An empty title shows the application title. The detail, when given, is shown under the text
    // (why a port did not open, for instance) and never replaces it.
    virtual MsgAnswer MsgBox(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                             MsgIcon icon = MsgIcon::None, const QString& title = {},
                             const QString& detail = {}) = 0;
};
