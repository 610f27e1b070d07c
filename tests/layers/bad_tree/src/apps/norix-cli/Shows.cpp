// The command line reaching for the windows: each include is one the check must name.
#include "ui/configuration/ConfigurationScreen.h"
#include <QWidget>
#include "core/app/AppState.h"
