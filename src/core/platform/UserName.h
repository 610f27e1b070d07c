#pragma once

#include <QString>

// The log-on name of the current user; empty when it is longer than 24 characters.
QString SystemLogonUserName();
