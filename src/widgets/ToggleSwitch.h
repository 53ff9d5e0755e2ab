#pragma once

#include <QAbstractButton>

// An on/off switch with its caption to the right. Setting Checked by code
// reports the change like a click (the toggled signal), as the suite's
// switches do, so one handler serves the user and the program. With state
// texts the track shows the one of the current state and widens to fit them.
class TToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TToggleSwitch(const QString &ACaption = QString(), QWidget *AParent = nullptr);

    bool Checked() const { return isChecked(); }
    void SetChecked(bool AValue) { setChecked(AValue); }

    void SetStateTexts(const QString &AOn, const QString &AOff);
    // The text of the current state; empty without state texts.
    QString StateText() const { return isChecked() ? FOn : FOff; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    bool hitButton(const QPoint &APos) const override;

private:
    QFont StateFont() const;
    QRect TrackRect() const;

    QString FOn;
    QString FOff;
};
