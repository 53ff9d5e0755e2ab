/*
 * Installs itself as the message presenter on construction and restores the previous one on
 * destruction. Each box takes the oldest queued answer or, when none is queued, the default result
 * for its flags.
 */
#include "RecordingPresenter.h"

RecordingPresenter::RecordingPresenter()
    : FPrevious(SetMsgPresenter(this))
{
}

RecordingPresenter::~RecordingPresenter()
{
    SetMsgPresenter(FPrevious);
}

void RecordingPresenter::Answer(int AResult)
{
    FAnswers.enqueue(AResult);
}

void RecordingPresenter::Clear()
{
    FAnswers.clear();
    FBoxes.clear();
    FBeeps.clear();
}

int RecordingPresenter::MessageBox(const QString &AText, const QString &ACaption, int AFlags)
{
    const int result = FAnswers.isEmpty() ? TMessageBoxPresenter::DefaultResultOf(AFlags) : FAnswers.dequeue();
    FBoxes.append({AText, ACaption, AFlags, result});
    return result;
}

void RecordingPresenter::MessageBeep(int AFlags)
{
    FBeeps.append(AFlags);
}
