// A Qt plugin a test loads into an installed program (QT_QPA_GENERIC_PLUGINS=velamoprobe) to
// see its windows from outside: every top-level window that becomes visible is reported on
// standard output as "shown: TITLE pictures: N" (N: labels showing a picture, which shows
// whether the program found its picture files). With VELAMO_PROBE_SHOT set, the first window
// is also saved there as a PNG screenshot (the screen's pixels where the window is).
#include <QApplication>
#include <QGenericPlugin>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class WindowProbe : public QObject
{
public:
    explicit WindowProbe(QObject* parent) : QObject(parent)
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &WindowProbe::look);
        timer->start(100);
    }

private:
    void look()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || m_reported.contains(window))
                continue;
            m_reported.insert(window);
            if (m_reported.size() == 1)
                saveShot(window);
            report(window);
        }
    }

    static void report(QWidget* window)
    {
        int pictures = 0;
        for (const QLabel* label : window->findChildren<QLabel*>())
            pictures += label->pixmap().isNull() ? 0 : 1;
        const QByteArray line = "shown: " + window->windowTitle().toUtf8() +
                                " pictures: " + QByteArray::number(pictures) + '\n';
        std::fputs(line.constData(), stdout);
        std::fflush(stdout);
    }

    static void saveShot(QWidget* window)
    {
        const QString path = qEnvironmentVariable("VELAMO_PROBE_SHOT");
        if (path.isEmpty() || !window->screen())
            return;
        // Let the window paint itself first; the frame is the window manager's, when there is one.
        QTimer::singleShot(1500, window, [window, path] {
            const QRect area = window->frameGeometry();
            window->screen()
                ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                .save(path, "PNG");
        });
    }

    QSet<QWidget*> m_reported;
};

class WindowProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")

public:
    QObject* create(const QString&, const QString&) override
    {
        // QGuiApplication deletes the objects of its generic plugins when it ends.
        return new WindowProbe(nullptr);
    }
};

} // namespace

#include "WindowProbe.moc"
