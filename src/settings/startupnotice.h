#pragma once

#include <QDialog>

class OuterPlacement;
class QCheckBox;
class QFrame;
class QPlainTextEdit;
class QPushButton;

// The start-up notice: what rights the program needs and where it keeps its files, and a box to
// switch it off.
class StartupNotice : public QDialog
{
    Q_OBJECT
public:
    explicit StartupNotice(QWidget* parent = nullptr);

    QFrame* Bevel1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* OKBtn = nullptr;

    void okClicked();
    // Runs however the dialog closes.
    void recordChoice();

    void done(int result) override;

    // Whether the notice is to be shown at the next start, as the box read when it closed.
    bool showNextTime() const { return m_showNextTime; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    OuterPlacement* m_placement = nullptr; // a child object
    bool m_showNextTime = true;
};
