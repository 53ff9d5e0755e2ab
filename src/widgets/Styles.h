#pragma once

#include <QColor>
#include <QFont>
#include <QObject>

// A named look that views apply to their parts: background, text colour and
// font, each only when set.
class TcxStyle : public QObject
{
    Q_OBJECT

public:
    explicit TcxStyle(QObject *AOwner = nullptr);

    QColor Color;      // background; invalid when not set
    QColor TextColor;  // invalid when not set
    QFont Font;
    bool HasFont = false;

    void SetFont(const QFont &AFont);
};

// "Segoe UI", the font every window is laid out for, AHeight pixels high.
// Where it is not installed, fonts of similar width take its place.
QFont FuenteSegoe(int AHeight, QFont::Weight AWeight = QFont::Normal);

// The styles a module offers to the windows of the program.
class TcxStyleRepository : public QObject
{
    Q_OBJECT

public:
    explicit TcxStyleRepository(QObject *AOwner = nullptr);
    // A new style owned by the repository, named AName.
    TcxStyle *CreateStyle(const QString &AName);
};
