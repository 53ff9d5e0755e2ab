#pragma once

#include <QIcon>
#include <QLineEdit>

class QAction;

// A text box with a picture button at its right end (a path box with a
// folder button, a password box with a reveal button). The button is the tab
// stop after the box; a screen reader finds it as the box's child, by its
// name.
class TButtonEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TButtonEdit(QWidget *AParent = nullptr);

    QAction *Button() const { return FButton; }
    // The button's own widget, for the window's tab order.
    QWidget *ButtonWidget() const;
    void SetButtonIcon(const QIcon &AIcon);
    void SetButtonHint(const QString &AHint);
    // What a screen reader announces for the button: its function.
    void SetButtonName(const QString &AName);

signals:
    void ButtonClick();

private:
    QAction *FButton;
};
