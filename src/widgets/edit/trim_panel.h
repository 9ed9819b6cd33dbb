#pragma once

#include <QScrollArea>

class CurrentFileCard;
class EditProvider;
class Notice;
class QLabel;
class SegmentedControl;
class TimeInput;
class ToolbarButton;
class TrimPreviewProvider;
class TrimRange;

// The "트리밍" tab: the part of the file to keep, from a start to an end time (typed, or set
// with the two handles of the range over the clip's timeline), with the frames at both ends,
// cut either at key frames without re-encoding (saying where such a cut really starts and
// how long it comes out) or exactly with re-encoding.
class TrimPanel final : public QScrollArea
{
    Q_OBJECT

public:
    explicit TrimPanel(EditProvider &edit, QWidget *parent = nullptr);

    // Where the frames at the ends come from; without one, there are none.
    void setPreviews(TrimPreviewProvider *previews);
    void refresh();

Q_SIGNALS:
    void applyRequested();

private:
    void refreshPreviews();
    void refreshNote();

    EditProvider &m_edit;
    TrimPreviewProvider *m_previews = nullptr;
    CurrentFileCard *m_file;
    QLabel *m_length;
    TimeInput *m_start;
    TimeInput *m_end;
    TrimRange *m_range;
    QLabel *m_startFrame;
    QLabel *m_endFrame;
    SegmentedControl *m_mode;
    Notice *m_note;
    ToolbarButton *m_toKeyframe;
    ToolbarButton *m_toNextKeyframe;
    ToolbarButton *m_apply;
    Notice *m_refusal;
};
