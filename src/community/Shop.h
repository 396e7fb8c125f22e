#pragma once

#include <QDialog>

class QWebEngineView;

// "商家查询": the portal's merchant search in a browser filling the window, a top-level window
// of its own.
class TFormShop : public QDialog
{
    Q_OBJECT

public:
    explicit TFormShop(QWidget* parent = nullptr);

    // Loads the start page, whatever was shown last time.
    void Prepare();
    QWebEngineView* browser() const { return m_browser; }

private:
    QWebEngineView* m_browser;
};
