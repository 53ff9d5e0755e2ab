#pragma once

#include "messages/Xelta.Mensajes.h"

#include <QList>
#include <QQueue>
#include <QString>

// Answers the message service's boxes without showing them and records each
// one, so that no test ever blocks on a dialog.
//
//   RecordingPresenter boxes;              // installed until it goes out of scope
//   boxes.Answer(IDYES);                   // the next box answers Yes
//   XeltaMsg->ShowMsgPregunta(...);
//   QCOMPARE(boxes.Last().Flags, 0x134);
//
// A box with no queued answer gets the identifier of its default button, as
// if the user pressed Enter. Sounds (MessageBeep) are recorded by their flags.
class RecordingPresenter : public TMsgPresenter
{
public:
    struct Box
    {
        QString Text;
        QString Caption;
        int Flags = 0;
        int Result = 0; // what the box answered
    };

    RecordingPresenter();
    ~RecordingPresenter() override;
    RecordingPresenter(const RecordingPresenter &) = delete;
    RecordingPresenter &operator=(const RecordingPresenter &) = delete;

    // Queues the answer of the next box that has none yet.
    void Answer(int AResult);

    const QList<Box> &Boxes() const { return FBoxes; }
    // The last box shown; an empty Box when none was.
    Box Last() const { return FBoxes.value(FBoxes.size() - 1); }
    const QList<int> &Beeps() const { return FBeeps; }
    // Forgets the boxes, sounds and queued answers.
    void Clear();

    int MessageBox(const QString &AText, const QString &ACaption, int AFlags) override;
    void MessageBeep(int AFlags) override;

private:
    TMsgPresenter *FPrevious;
    QQueue<int> FAnswers;
    QList<Box> FBoxes;
    QList<int> FBeeps;
};
