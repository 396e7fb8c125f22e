#include "app/main/FeatureWindows.h"

#include "app/main/TFormMain.h"
#include "community/CommunityWindows.h"
#include "guests/TFormCash.h"
#include "guests/TFormDesk.h"
#include "guests/TFormGuest.h"
#include "guests/TFormSelectGuest.h"
#include "guests/TFormSignIn.h"
#include "store/DataModule.h"
#include "tasks/TFormBudget.h"
#include "tasks/TFormDays.h"
#include "tasks/TFormDispatch.h"
#include "tasks/TFormPerson.h"
#include "tasks/TFormSelectPerson.h"
#include "tasks/TFormSelectTask.h"
#include "tasks/TaskEntryDialogs.h"
#include "tasks/TaskPane.h"
#include "wizard/TFormGuide.h"

#include <type_traits>

namespace {

// The one instance of a window class under the main window, created on first use.
template <typename Window, typename... Args> Window& WindowOf(TFormMain& main, Args&&... args)
{
    auto* window = main.findChild<Window*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window)
        window = new Window(std::forward<Args>(args)..., &main);
    return *window;
}

// "筹备人员": the preparer window; after a save or a delete the task list is rebuilt.
void OpenPersonWindow(TFormMain& main, TDataModule1& data)
{
    auto& window = WindowOf<TFormPerson>(main, data.database());
    QObject::connect(&window, &TFormPerson::tasksChanged, &main, &TFormMain::RebuildTaskPersons,
                     Qt::UniqueConnection);
    window.Prepare();
    window.exec();
}

// "人员分工": the assignment window; after a change the task list is reloaded.
void OpenDispatchWindow(TFormMain& main, TDataModule1& data)
{
    auto& window = WindowOf<TFormDispatch>(main, data.database());
    QObject::connect(&window, &TFormDispatch::tasksChanged, &main, &TFormMain::ReloadTasks,
                     Qt::UniqueConnection);
    window.Prepare();
    window.exec();
}

// The "…" button of a task's preparer cell: the picker for that task.
void OpenPreparerPicker(TFormMain& main, TDataModule1& data, qint64 taskId)
{
    auto& picker = WindowOf<TFormSelectPerson>(main, data.database());
    QObject::connect(&picker, &TFormSelectPerson::tasksChanged, &main, &TFormMain::ReloadTasks,
                     Qt::UniqueConnection);
    picker.setManagePreparers([&main, &data] { OpenPersonWindow(main, data); });
    picker.Prepare(taskId);
    picker.exec();
}

// "事项管理": the catalogue check lists; after a change the task list is reloaded.
void OpenSelectTaskWindow(TFormMain& main, TDataModule1& data)
{
    auto& window = WindowOf<TFormSelectTask>(main, data.database());
    QObject::connect(&window, &TFormSelectTask::tasksChanged, &main, &TFormMain::ReloadTasks,
                     Qt::UniqueConnection);
    window.Prepare();
    window.exec();
}

// "预算管理": the budget; closing it after a change reloads the task list.
void OpenBudgetWindow(TFormMain& main, TDataModule1& data)
{
    auto& window = WindowOf<TFormBudget>(main, data.database());
    QObject::connect(&window, &TFormBudget::tasksChanged, &main, &TFormMain::ReloadTasks,
                     Qt::UniqueConnection);
    window.Prepare();
    window.exec();
}

// "选择吉日": the almanac; a stored wedding date moves the countdown at once.
void OpenDaysWindow(TFormMain& main, TDataModule1& data)
{
    auto& window = WindowOf<TFormDays>(main, data.database());
    QObject::connect(&window, &TFormDays::marryDateStored, &main, &TFormMain::UpdateCountdown,
                     Qt::UniqueConnection);
    window.Prepare();
    window.exec();
}

// "添加事项": a new entry and its task; the task list shows it with the cursor on it, wherever
// the sort order puts it.
void OpenTaskAddDialog(TFormMain& main, TDataModule1& data)
{
    auto& dialog = WindowOf<TFormTaskAdd>(main, data.database());
    dialog.Prepare();
    if (dialog.exec() != QDialog::Accepted)
        return;
    main.taskPane()->ShowTask(dialog.addedTaskId());
}

// "客人名单" and "红包记账": the guest list and the ledger. Budget lines priced per guest or
// per table follow the guest list, so the task list is reloaded after it.
template <typename Window> void OpenRecordWindow(TFormMain& main, TDataModule1& data)
{
    auto& window = WindowOf<Window>(main, data.database());
    if constexpr (std::is_same_v<Window, TFormGuest>) {
        if (const auto& fetch = main.hooks().fetchReplies)
            window.SetReplyFetch([&main, fetch](QWidget* parent) { return fetch(main, parent); });
    }
    window.Prepare();
    window.exec();
    if constexpr (std::is_same_v<Window, TFormGuest>)
        main.ReloadTasks();
}

// "坐席安排": the plan with its help window; the main window waits hidden until it closes. The
// plan's table dialog opens the guest list, its help window the name plates.
void OpenSeatingPlan(TFormMain& main, TDataModule1& data)
{
    auto& plan = WindowOf<TFormDesk>(main, data.database());
    plan.setHooks({[&main, &data](QWidget*) { OpenRecordWindow<TFormGuest>(main, data); },
                   [&main, &data](QWidget*) {
                       auto& plates = WindowOf<TFormSelectGuest>(main, data.database());
                       plates.Prepare();
                       plates.exec();
                   }});
    // Lines priced per table follow the tables the plan uses.
    QObject::connect(&plan, &TFormDesk::closed, &main, &TFormMain::ReloadTasks,
                     Qt::UniqueConnection);
    plan.Open(&main);
}

// "婚礼签到": the desk of the wedding day, filling the screen; walk-ins join the guest list, so
// the task list is reloaded after it (lines priced per guest).
void OpenSignInDesk(TFormMain& main, TDataModule1& data)
{
    auto& desk = WindowOf<TFormSignIn>(main, data.database());
    desk.Prepare();
    desk.setWindowState(desk.windowState() | Qt::WindowMaximized);
    desk.exec();
    main.ReloadTasks();
}

void OpenFeatureWindow(TFormMain& main, TDataModule1& data, Feature feature)
{
    switch (feature) {
    case Feature::Tasks:
        OpenSelectTaskWindow(main, data);
        break;
    case Feature::Budget:
        OpenBudgetWindow(main, data);
        break;
    case Feature::Preparers:
        OpenPersonWindow(main, data);
        break;
    case Feature::Dispatch:
        OpenDispatchWindow(main, data);
        break;
    case Feature::Chat:
        if (auto* community = main.findChild<CommunityWindows*>())
            community->OpenChat();
        break;
    case Feature::Shops:
        if (auto* community = main.findChild<CommunityWindows*>())
            community->OpenShop();
        break;
    case Feature::Guests:
        OpenRecordWindow<TFormGuest>(main, data);
        break;
    case Feature::Cash:
        OpenRecordWindow<TFormCash>(main, data);
        break;
    case Feature::Days:
        OpenDaysWindow(main, data);
        break;
    case Feature::Seating:
        OpenSeatingPlan(main, data);
        break;
    case Feature::SignIn:
        OpenSignInDesk(main, data);
        break;
    default:
        break;
    }
}

// The planning wizard: the main window's content panel is hidden while it is open; the task
// list is reloaded when it wrote its plan and when it closes.
void OpenGuide(TFormMain& main, TDataModule1& data)
{
    auto* guide = main.findChild<TFormGuide*>(QString(), Qt::FindDirectChildrenOnly);
    if (!guide) {
        guide = new TFormGuide(data.database(), &main);
        guide->setSelectionWindow(&WindowOf<TFormSelectTask>(main, data.database()));
        QObject::connect(guide, &TFormGuide::planWritten, &main, &TFormMain::ReloadTasks);
        // "高级..." writes at once: a cancelled wizard may have changed tasks too.
        QObject::connect(guide, &TFormGuide::wizardClosed, &main, &TFormMain::ReloadTasks);
    }
    main.ShowContentPanel(false);
    guide->StartWizard();
    main.ShowContentPanel(true);
}

} // namespace

void AddFeatureWindows(MainHooks& hooks, TDataModule1& data)
{
    hooks.openFeature = [&data](TFormMain& main, Feature feature) {
        OpenFeatureWindow(main, data, feature);
    };
    // The planning wizard (Feature::Guide and the start-up decision).
    hooks.openGuide = [&data](TFormMain& main) { OpenGuide(main, data); };
    // "添加事项" under the task list.
    hooks.openTaskAdd = [&data](TFormMain& main) { OpenTaskAddDialog(main, data); };
    // The "…" button of a task's preparer cell.
    hooks.openPreparerPicker = [&data](TFormMain& main, qint64 taskId) {
        OpenPreparerPicker(main, data, taskId);
    };
}
