#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

// The About box: version line and help text; shown without blocking, hidden by its close box
// (the same window comes back, with its scroll position).
class AboutBox : public QWidget
{
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    void startUp();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool m_placed = false;
};
