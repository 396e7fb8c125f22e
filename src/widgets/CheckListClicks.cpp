#include "widgets/CheckListClicks.h"

#include <QAbstractItemView>
#include <QEvent>

namespace {

// Swallows the double-click event: the press before it and the release after it then reach
// the view as the second click.
class DoubleClickAsClick : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void TakeDoubleClickAsTwoClicks(QAbstractItemView* view)
{
    view->viewport()->installEventFilter(new DoubleClickAsClick(view));
}
