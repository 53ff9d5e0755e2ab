#include "ButtonEdit.h"

#include <QAction>
#include <QWidget>

TButtonEdit::TButtonEdit(QWidget *AParent)
    : QLineEdit(AParent)
{
    FButton = addAction(QIcon(), QLineEdit::TrailingPosition);
    connect(FButton, &QAction::triggered, this, &TButtonEdit::ButtonClick);
    // The button is a tab stop of its own after the box, so that what it
    // does can be done without the mouse; a click leaves the focus alone.
    for (QObject *boton : FButton->associatedObjects())
        if (auto *widget = qobject_cast<QWidget *>(boton); widget && widget != this)
            widget->setFocusPolicy(Qt::TabFocus);
}

void TButtonEdit::SetButtonIcon(const QIcon &AIcon)
{
    FButton->setIcon(AIcon);
}

void TButtonEdit::SetButtonHint(const QString &AHint)
{
    FButton->setToolTip(AHint);
}

void TButtonEdit::SetButtonName(const QString &AName)
{
    // The icon button shows no text; the action's text names it.
    FButton->setText(AName);
    // The action belongs to the box too; only the button takes the name.
    for (QObject *boton : FButton->associatedObjects())
        if (auto *widget = qobject_cast<QWidget *>(boton); widget && widget != this)
            widget->setAccessibleName(AName);
}

QWidget *TButtonEdit::ButtonWidget() const
{
    for (QObject *boton : FButton->associatedObjects())
        if (auto *widget = qobject_cast<QWidget *>(boton); widget && widget != this)
            return widget;
    return nullptr;
}
