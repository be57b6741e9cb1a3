#pragma once

#include <QString>

#include <functional>

// Starts a program on its own, so that it outlives this process.
using ProcessStarter = std::function<bool(const QString &program)>;

bool startDetachedProcess(const QString &program);

// Starts a fresh copy of this program, with no arguments, and tells this copy
// to end once control is back in the event loop. Whether the fresh copy could
// be started is not looked at.
void RestartApplication(const ProcessStarter &start = startDetachedProcess);
