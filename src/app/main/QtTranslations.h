#pragma once

class QCoreApplication;

// Qt's own texts (the buttons of message boxes, the print preview's toolbar, the file dialogs)
// in Chinese, read from the system's Qt translations. False when they are not installed; the
// program then shows Qt's English texts.
bool InstallQtChinese(QCoreApplication& app);
