/*
 * Saves widgets as PNG images in one output folder. Save first waits through Settle, then grabs
 * the contents and places them under a dark strip holding the window title, FStripHeight pixels
 * high or none at all. A file that cannot be written is counted in FFailures, and saving goes on.
 */
#include "Screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

#include <cstdio>

TScreenshots::TScreenshots(const QString &AOutDir, int AStripHeight)
    : FOutDir(AOutDir)
    , FStripHeight(AStripHeight)
{
}

bool TScreenshots::MakeOutDir() const
{
    if (QDir().mkpath(FOutDir))
        return true;
    std::fprintf(stderr, "cannot create %s\n", qPrintable(FOutDir));
    return false;
}

void TScreenshots::Settle(QWidget *AWindow)
{
    QElapsedTimer timer;
    timer.start();
    // Each pass processes events for at most 50 ms, until the window is exposed or two seconds
    // have gone by.
    while (timer.elapsed() < 2000 && !(AWindow->windowHandle() && AWindow->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Exposure alone may come before painting; five more passes let the pending paint events run.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void TScreenshots::Save(QWidget *AWindow, const QString &AName, bool ATitleStrip)
{
    Settle(AWindow);
    const QPixmap contents = AWindow->grab();
    const int strip = ATitleStrip ? FStripHeight : 0;
    QPixmap image(contents.width(), contents.height() + strip);
    image.fill(QColor(0x3C, 0x3C, 0x3C));
    QPainter painter(&image);
    QFont font = AWindow->font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // With no strip the text rectangle has zero height.
    painter.drawText(QRect(10, 0, contents.width() - 20, strip), Qt::AlignVCenter | Qt::AlignLeft,
                     AWindow->windowTitle());
    painter.drawPixmap(0, strip, contents);
    painter.end();
    const QString path = QDir(FOutDir).filePath(AName + QLatin1String(".png"));
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++FFailures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}
