#include "Styles.h"

TcxStyle::TcxStyle(QObject *AOwner)
    : QObject(AOwner)
{
}

void TcxStyle::SetFont(const QString &AFamily, int APixelSize, QFont::Weight AWeight)
{
    Font = QFont(AFamily);
    Font.setPixelSize(APixelSize);
    Font.setWeight(AWeight);
    HasFont = true;
}

TcxStyleRepository::TcxStyleRepository(QObject *AOwner)
    : QObject(AOwner)
{
}

TcxStyle *TcxStyleRepository::CreateStyle(const QString &AName)
{
    auto *style = new TcxStyle(this);
    style->setObjectName(AName);
    return style;
}
