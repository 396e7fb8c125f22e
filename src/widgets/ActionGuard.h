#pragma once

#include "store/SqlError.h"
#include "widgets/Dialogs.h"

#include <utility>

// Runs one user action (a button, a menu item, a cell edit). A database failure is shown with
// the engine's own message and the window stays usable; the action's own transaction, if any,
// has already rolled back when the guard sees the error. Returns false when the action failed.
//
//     RunGuarded([&] { assignments.Assign(taskId, personId); });
template <typename Action> bool RunGuarded(Action&& action)
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const SqlError& error) {
        ShowWarning(error.message());
        return false;
    }
}
