#pragma once

#include <QList>
#include <QScrollArea>

class CurrentFileCard;
class EditProvider;
class Notice;
class ChipRow;
class QLineEdit;
class ToggleSwitch;
class ToolbarButton;

// The "해상도" tab: a target size from five presets or typed by hand, whether the picture
// keeps its proportions (padded to the size) or is stretched, and the button that resizes.
class ResizePanel final : public QScrollArea
{
    Q_OBJECT

public:
    explicit ResizePanel(EditProvider &edit, QWidget *parent = nullptr);

    void refresh();

Q_SIGNALS:
    void applyRequested();

private:
    struct Preset
    {
        QString label;
        int width;
        int height;
    };
    static const QList<Preset> &presets();

    QLineEdit *sizeField(const QString &placeholder, const QString &objectName, QWidget *parent);
    void onFieldEdited();

    EditProvider &m_edit;
    CurrentFileCard *m_file;
    Notice *m_refusal = nullptr;
    ChipRow *m_presets;
    QLineEdit *m_width;
    QLineEdit *m_height;
    ToggleSwitch *m_keepAspect;
    ToolbarButton *m_apply;
};
