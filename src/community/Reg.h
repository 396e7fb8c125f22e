#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QWebEngineView;
class QWidget;

// "用户注册": the portal's registration page in an embedded browser. A success panel covers it
// once a page that carries the success marker has loaded; "返回" goes back to the login.
class TFormReg : public QDialog
{
    Q_OBJECT

public:
    explicit TFormReg(QWidget* parent = nullptr);

    // Loads the registration page and hides the success panel; the opener then shows the
    // window modally.
    void Prepare();

    // Whether the HTML of a loaded page tells of a finished registration.
    static bool IsSuccessPage(const QString& html);

    QWebEngineView* WebView;
    QWidget* PanelSuccess;
    QLabel* LabelSuccess;
    QPushButton* ButtonBack;

private slots:
    void WebViewDownloadBegin();
    void WebViewDocumentComplete();
    void ButtonBackClick();

private:
    void placeSuccessPanel();
    void resizeEvent(QResizeEvent* event) override;

    // Counts page loads, so the HTML of a page the browser has already left is not used.
    int m_load = 0;
};
