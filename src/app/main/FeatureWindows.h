#pragma once

#include "app/main/MainHooks.h"

class TDataModule1;

// Fills the hooks that open the program's own windows: the features of the main window, the
// add-task dialog and the preparer picker of a task. Each window is created on first use and
// kept for the run (a child of the main window), prepared before every showing.
void AddFeatureWindows(MainHooks& hooks, TDataModule1& data);
