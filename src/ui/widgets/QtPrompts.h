// The prompts as modal Qt dialogs, for the windows.
#pragma once

#include "core/platform/Prompts.h"

// Modal Qt dialogs; they run their own event loop, so timers and serial data go on meanwhile.
class QtPrompts : public Prompts {
public:
    QString InputBox(const QString& prompt, const QString& title, const QString& preset,
                     bool masked) override;
    MsgAnswer MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                     const QString& detail) override;
};
