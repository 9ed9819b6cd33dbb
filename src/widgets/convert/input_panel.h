#pragma once

#include <QWidget>

class ConvertProvider;
class DropZone;
class ElidedLabel;
class SettingsCard;
class FileListProvider;
class FileListWidget;
class Pill;
class QLabel;
class QPushButton;

// The left side of the convert page: where files come in (drop zone, list) and how many are
// listed and chosen.
class InputPanel final : public QWidget
{
    Q_OBJECT

public:
    InputPanel(FileListProvider &files, ConvertProvider &convert, QWidget *parent = nullptr);

    FileListWidget *fileList() const { return m_list; }
    DropZone *dropZone() const { return m_dropZone; }

private:
    void refresh();
    void refreshPreset();

    FileListProvider &m_files;
    ConvertProvider &m_convert;
    DropZone *m_dropZone;
    QWidget *m_pills;
    SettingsCard *m_card;
    Pill *m_total;
    Pill *m_selected;
    FileListWidget *m_list;
    ElidedLabel *m_presetDescription;
    QPushButton *m_invert;
};
