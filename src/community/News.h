#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QWebEngineView;

// The news announcement of the portal: "width=W<TAB>height=H<TAB>url=ADDRESS". The address is
// everything after the third field's first "=" up to the end of the reply.
struct NewsPage
{
    int width = 0;
    int height = 0;
    QString address;
};

// nullopt for an empty or malformed reply (which shows nothing).
std::optional<NewsPage> ParseNewsReply(const QString& reply);

// The news window: a top-level window of its own (its own taskbar button, stays when the main
// window is minimised) with a browser filling it and a fixed border.
class TFormNews : public QWidget
{
    Q_OBJECT

public:
    TFormNews();

    void SetAddress(const QString& address) { m_address = address; }
    QString address() const { return m_address; }
    // Loads the remembered address.
    void ShowPage();

private:
    QWebEngineView* m_browser;
    QString m_address;
};
