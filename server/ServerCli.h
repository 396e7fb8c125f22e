#pragma once

#include <QStringList>

// The velamo-server command line: serving (no subcommand), the account subcommands, push,
// and the codec filters. Returns the process exit code; runs the event loop when serving.
int RunServerCli(const QStringList& arguments);
