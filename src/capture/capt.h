#pragma once

#include <QWidget>

class QLabel;
class QStatusBar;

// The still-frame capture window: the grabbed picture and a status line.
class TForm_Capture : public QWidget
{
    Q_OBJECT
public:
    explicit TForm_Capture(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};

// The hover-preview window over the progress bar.
class TForm_Capture2 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm_Capture2(QWidget* parent = nullptr);

    QLabel* Image2 = nullptr;
};

inline TForm_Capture* Form_Capture = nullptr;
inline TForm_Capture2* Form_Capture2 = nullptr;
