#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a time or a frame to go to (goToTarget, src/player/gototarget.h). The line starts with
// the current time; OK with a line that does not read says why in the dialog and leaves it open.
class GoToDialog : public QDialog
{
    Q_OBJECT
public:
    // `frameRate` 0: unknown, frame numbers refused; `duration` 0: unknown.
    // `firstFrame`: where frame 0 starts.
    GoToDialog(double frameRate, double duration, double current, QWidget* parent = nullptr,
               double firstFrame = 0.0);

    // The time to seek to once the dialog was accepted; nullopt before, and when cancelled.
    std::optional<double> target() const;

    void accept() override;

private:
    double m_frameRate;
    double m_duration;
    double m_current;
    double m_firstFrame;
    // The line as it was filled in: taken unchanged, it means the current time itself, not
    // the millisecond it shows (which may lie in the frame before).
    QString m_currentText;
    QLineEdit* m_edit = nullptr;
    QLabel* m_message = nullptr;
    std::optional<double> m_target;
};
