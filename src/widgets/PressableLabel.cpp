/*
 * Makes a QLabel usable without a mouse. Tab gives it focus, and Space, Return, Enter or Select
 * emit pressed(). The first label constructed installs an accessibility factory. That factory
 * presents every widget of class name PressableLabel as a button whose one Press action emits the
 * same pressed() signal.
 */
#include "widgets/PressableLabel.h"

#include <QAccessibleWidget>
#include <QKeyEvent>

namespace {

// The accessible face of a pressable label: a push button with one action, Press.
class PressableLabelAccessible : public QAccessibleWidget
{
public:
    explicit PressableLabelAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Button)
    {
        // Tells the accessibility layer that pressed() is the signal this button's activation
        // emits.
        addControllingSignal(QStringLiteral("pressed()"));
    }

    QString text(QAccessible::Text t) const override
    {
        // An explicit accessibleName wins; otherwise the caption stands in as the button's name.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& name) override
    {
        // A disabled label ignores Press, just as it would not take keyboard focus.
        if (name == pressAction() && widget()->isEnabled())
            emit static_cast<PressableLabel*>(widget())->pressed();
    }
};

QAccessibleInterface* pressableLabelFactory(const QString& className, QObject* object)
{
    // Returning null for any other class lets the other factories and the default interfaces
    // answer.
    if (className == QLatin1String("PressableLabel") && object && object->isWidgetType())
        return new PressableLabelAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

PressableLabel::PressableLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // The static initializer runs once per process, so the factory is installed only once however
    // many labels are built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pressableLabelFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
}

void PressableLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        // Returns without calling QLabel, so these keys end here and are not passed to the parent.
        emit pressed();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}
