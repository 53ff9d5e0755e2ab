#include "ButtonEdit.h"

#include <QAction>

TButtonEdit::TButtonEdit(QWidget *AParent)
    : QLineEdit(AParent)
{
    FButton = addAction(QIcon(), QLineEdit::TrailingPosition);
    connect(FButton, &QAction::triggered, this, &TButtonEdit::ButtonClick);
}

void TButtonEdit::SetButtonIcon(const QIcon &AIcon)
{
    FButton->setIcon(AIcon);
}

void TButtonEdit::SetButtonHint(const QString &AHint)
{
    FButton->setToolTip(AHint);
}
