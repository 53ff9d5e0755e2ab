#pragma once

#include <QAbstractButton>

// An on/off switch with its caption to the right. Setting Checked by code
// reports the change like a click (the toggled signal), as the suite's
// switches do, so one handler serves the user and the program.
class TToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TToggleSwitch(const QString &ACaption = QString(), QWidget *AParent = nullptr);

    bool Checked() const { return isChecked(); }
    void SetChecked(bool AValue) { setChecked(AValue); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    bool hitButton(const QPoint &APos) const override;

private:
    QRect TrackRect() const;
};
