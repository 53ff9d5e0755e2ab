#pragma once

#include <QObject>

// The hourglass while the database works: a TWaitCursor::TScope shows it
// for its lifetime (nested scopes show it once).
class TWaitCursor : public QObject
{
    Q_OBJECT

public:
    explicit TWaitCursor(QObject *AOwner = nullptr);

    class TScope
    {
    public:
        explicit TScope(const TWaitCursor *ACursor);
        ~TScope();
        TScope(const TScope &) = delete;
        TScope &operator=(const TScope &) = delete;

    private:
        bool FShown = false;
    };
};
